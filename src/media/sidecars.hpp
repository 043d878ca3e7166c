#pragma once
// Recipe sidecars: the page's recipe text stored beside an output as "<file>.zorv.json".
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

/** The stored text, or none for anything that cannot be read (the output has no recipe). */
std::optional<std::string> read_sidecar(std::string_view page_path);

}  // namespace zorv
