#pragma once
// Recipe sidecars: the page's recipe text stored beside an output as "<file>.zorv.json".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** The path with ".zorv.json" appended to its last component. */
std::filesystem::path sidecar_path(const std::filesystem::path& output);

/** Stores the text byte for byte beside an existing output inside the output folder, atomically. */
Result<void> write_sidecar(std::string_view page_path, std::string_view recipe);

/** A recipe is a page's worth of settings: more than this is no recipe of ours. */
inline constexpr uint64_t kSidecarLimit = 4 << 20;

/**
 * The stored text, or none when the output has no recipe (no sidecar, or none inside the output
 * folder); a sidecar that is there but cannot be read, or is larger than the limit, fails.
 */
Result<std::optional<std::string>> read_sidecar(std::string_view page_path);

}  // namespace zorv
