#pragma once
// One-frame JPEG thumbnails of videos, cached in the output folder's ".zorvthumbs".
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

inline constexpr const char* kThumbCacheFolder = ".zorvthumbs";

/** "<stem>-<modified seconds>.jpg": one cache file per source name stem and modification second. */
std::string thumbnail_name(const std::filesystem::path& source);

/**
 * The picture the page shows for an output: the path as given for pictures and 3D models, else the
 * cached thumbnail's path, made with ffmpeg when missing or empty.
 */
Result<std::string> thumbnail_for(std::string_view page_path);

}  // namespace zorv
