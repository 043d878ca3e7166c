#pragma once
// What a media file holds, from ffprobe, and letting the page load that file.
#include <string>

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

/**
 * ffprobe's JSON document for the file's streams and format, exactly as printed; "ffprobe could not
 * read this file" when it names no stream (a text file, a broken download). The file is allowed
 * in the page's asset scope first, for the rest of the run, whether ffprobe then reads it or not.
 */
Result<std::string> probe_media(AppHandle& app, const std::string& path);

}  // namespace zorv
