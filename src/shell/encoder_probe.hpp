#pragma once
#include <string>

namespace zorv {

/**
 * Whether this ffmpeg can really encode with the encoder: a one-frame encode to nowhere must succeed.
 * (Debian's ffmpeg lists h264_nvenc even where no NVIDIA driver can run it.) Cached for the process.
 */
bool encoder_runs(const std::string& ffmpeg, const std::string& encoder);

}  // namespace zorv
