#pragma once
// The interface's own presets file, read whole at start-up.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace zorv {

/**
 * Where the presets file may be, in the order tried: "../presets/presets.json" from the current folder,
 * then "presets/presets.json" beside the program, in the shell's resource folder, in the product home.
 */
std::vector<std::filesystem::path> presets_file_candidates(const std::optional<std::filesystem::path>& resource_dir);

/** The text of the first candidate that exists; "presets.json not found" when none does. */
Result<std::string> read_presets_file(const std::optional<std::filesystem::path>& resource_dir);

}  // namespace zorv
