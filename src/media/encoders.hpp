#pragma once
// The NVIDIA encoders are asked for first; where one cannot run (no NVIDIA driver, or an ffmpeg
// built without it) the CPU encoder of the same codec takes its place.
#include <string>
#include <vector>

namespace zorv {

/**
 * The encoder arguments to use: `nvenc_args` (beginning "-c:v", "<name>_nvenc") when that encoder
 * runs, else the CPU encoder's arguments for the same codec at the same constant quality.
 */
std::vector<std::string> usable_encoder_args(const std::string& ffmpeg, const std::vector<std::string>& nvenc_args,
                                             const std::string& quality);

/** The CPU encoder's arguments for the codec of `nvenc_args`, with the options they share carried over. */
std::vector<std::string> cpu_encoder_args(const std::string& ffmpeg, const std::vector<std::string>& nvenc_args,
                                          const std::string& quality);

}  // namespace zorv
