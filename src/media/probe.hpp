#pragma once
// What a media file holds, from ffprobe, and letting the page load that file.
#include <string>

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

/**
 * ffprobe's JSON document for the file's streams and format, exactly as printed; "ffprobe could not
 * read this file" when it names no video or audio stream (a text file, a broken download). Only a
 * file read as media is allowed in the page's asset scope, by its real path, for the rest of the run.
 */
Result<std::string> probe_media(AppHandle& app, const std::string& path);

}  // namespace zorv
