#pragma once
// Joining the storyboard's clips: each normalised to the first clip's size and rate in a work folder,
// then concatenated without re-encoding into the output folder's "storyboards".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace zorv {

struct ClipInfo {
  std::string fps = "24";  // ffprobe's fraction, e.g. "30000/1001"
  uint32_t width = 1280;
  uint32_t height = 720;
  bool has_audio = false;
};

/**
 * ClipInfo from ffprobe's "width,height,rate" line and its audio stream list. A size that is missing
 * or odd is made usable (the defaults, or one line less); a rate that is not a positive fraction is "24".
 */
ClipInfo parse_clip_info(std::string_view video_line, std::string_view audio_list);

/**
 * The name as a file name: "/", NUL, other control characters and bytes that are not UTF-8 become "_",
 * the rest is kept in NFC; "storyboard" for an empty name.
 */
std::string filter_storyboard_name(std::string_view name);

/** The "file '<path>'" line of the concat list, with the path quoted for ffmpeg's reader, and with
 *  an outpoint (seconds, as ffprobe writes them) the "outpoint" line that ends the file there. */
std::string concat_list_line(const std::string& path, const std::string& outpoint = "");

/** The joined video's path. */
Result<std::string> concat_videos(const std::vector<std::string>& paths, const std::string& name);

}  // namespace zorv
