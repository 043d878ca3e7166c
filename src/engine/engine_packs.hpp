#pragma once
// "engine-packs.json": the page's node-pack selection; its "packs" become the engine's whitelist.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace zorv {

/** Writes the text unchanged into the presets folder; "app folder not found" without a product home. */
Result<void> write_engine_packs(std::string_view json);

/** The "packs" texts of the first place that holds a valid file: ../presets/ from the current
 *  folder, the program's folder's presets, then the presets folder. Names that could read as an
 *  option or a path ("-x", "a/b", "..") are left out. */
std::vector<std::string> read_engine_packs();

}  // namespace zorv
