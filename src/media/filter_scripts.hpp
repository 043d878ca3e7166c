#pragma once
// The editor export's filter graph, written to a script for ffmpeg in a folder private to the
// program, so no one else can swap it between its writing and ffmpeg's reading.
#include <filesystem>

#include "core/result.hpp"

namespace zorv {

/**
 * Writes "filter_<stamp>_<random>.txt" (created exclusively, mode 0600) in the data folder's
 * "editor-scripts" (mode 0700, refused when it is no folder of this user's); the caller removes it
 * when its export ends.
 */
Result<std::filesystem::path> write_filter_script(const std::string& filter);

/** Removes the scripts older than a minute that killed exports left (a running export's is read at its start). */
void remove_stale_filter_scripts();

}  // namespace zorv
