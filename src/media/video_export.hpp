#pragma once
// Re-encoding one video into a delivery format in the output folder's "exports".
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace zorv {

struct VideoExportRequest {
  std::string path;     // the source, anywhere
  std::string codec;    // an export codec's id (media/export_codecs.hpp)
  uint32_t fps = 0;     // 0 keeps the source's rate; at most 120
  uint32_t height = 0;  // 0 keeps the source's size; at most 4320
  std::string quality;  // decimal 0 to 51 (0 encodes as 1), checked for every codec
};

/** Checks the settings and the quality text; answers the failure text of the first that fails. */
Result<void> check_export_settings(const VideoExportRequest& request);

/**
 * The video encoder an export of each codec runs here, in the table's order ("h264_nvenc", or
 * "libx264" where NVENC cannot run): the same choice export_video makes. Runs on the blocking pool.
 */
std::vector<std::string> export_encoders();

/** The exported file's full path. Runs ffmpeg on the blocking pool; a failed or killed run leaves no file. */
Result<std::string> export_video(const VideoExportRequest& request);

}  // namespace zorv
