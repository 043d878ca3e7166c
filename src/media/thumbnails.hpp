#pragma once
// One-frame JPEG thumbnails of videos, cached in the output folder's ".zorvthumbs".
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

inline constexpr const char* kThumbCacheFolder = ".zorvthumbs";

/**
 * "<stem>-<modified seconds><copy>.jpg": one cache file per source name stem and modification second
 * for each copy made of it ("" for the card's, "-screen" for a large picture's screen-size copy).
 */
std::string thumbnail_name(const std::filesystem::path& source, std::string_view copy = "");

/**
 * The picture the page shows for an output: the path as given for pictures and 3D models, else the
 * cached thumbnail's path, made with ffmpeg when missing or empty; a picture too large to be shown as
 * it is gets a card-size copy too. Called from a task: the ffmpeg
 * runs go to a small pool of their own, so a cached answer never waits behind a frame being made.
 */
Result<std::string> thumbnail_for(std::string_view page_path);

/**
 * The same picture when nothing has to be made for it, else an empty text: checked like
 * thumbnail_for, but never runs ffmpeg, so the page may ask it while the machine should stay free.
 */
Result<std::string> made_thumbnail_for(std::string_view page_path);

/**
 * The picture the page shows over the whole window: the path as given, or for a picture too large to
 * be shown as it is a copy that fits a 4K screen, made and cached as thumbnails are.
 */
Result<std::string> screen_picture_for(std::string_view page_path);

}  // namespace zorv
