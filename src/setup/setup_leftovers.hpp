#pragma once
// What an interrupted set-up leaves in the data folder: downloads cut short, half-unpacked trees, a tool
// copy not yet renamed into place and a model's partial file. At start, with the folder held, those
// from before the start are removed, and the wizard says the last download starts again.
#include <ctime>
#include <filesystem>

namespace zorv {

/** Settles a runtime replacement cut short and removes the leftovers last written before `started`. */
void clear_interrupted_setup(const std::filesystem::path& data, time_t started);

/** Whether this start found a set-up that had been interrupted. */
bool setup_was_interrupted();

}  // namespace zorv
