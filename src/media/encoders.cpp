/*
 * Turns an argument list for an NVIDIA encoder into one for a CPU encoder of the same codec,
 * either on request or when a probe says the first cannot run. Both directions rely on one layout:
 * the encoder's name at index 1, then option and value pairs from index 2.
 */
#include "media/encoders.hpp"

#include "shell/encoder_probe.hpp"

namespace zorv {
namespace {

// Options that only the NVIDIA encoders know; the rest (pixel format, profile, tag) carry over.
bool is_nvenc_only(const std::string& option) {
  return option == "-preset" || option == "-tune" || option == "-rc" || option == "-cq" || option == "-b:v";
}

std::vector<std::string> cpu_encoder(const std::string& ffmpeg, const std::string& nvenc, const std::string& quality) {
  if (nvenc == "h264_nvenc") return {"-c:v", "libx264", "-preset", "medium", "-crf", quality};
  if (nvenc == "hevc_nvenc")
    return {"-c:v", "libx265", "-preset", "medium", "-crf", quality, "-x265-params", "log-level=error"};
  // Any name other than the two above is treated as AV1.
  if (encoder_runs(ffmpeg, "libsvtav1")) return {"-c:v", "libsvtav1", "-preset", "8", "-crf", quality};
  // For libaom, a zero bitrate makes "-crf" a constant quality instead of a cap.
  return {"-c:v", "libaom-av1", "-cpu-used", "6", "-crf", quality, "-b:v", "0"};
}

}  // namespace

std::vector<std::string> usable_encoder_args(const std::string& ffmpeg, const std::vector<std::string>& nvenc_args,
                                             const std::string& quality) {
  // A list too short to name an encoder is returned as it is, which also keeps the index 1 read
  // below in range.
  if (nvenc_args.size() < 2 || encoder_runs(ffmpeg, nvenc_args[1])) return nvenc_args;
  return cpu_encoder_args(ffmpeg, nvenc_args, quality);
}

std::vector<std::string> cpu_encoder_args(const std::string& ffmpeg, const std::vector<std::string>& nvenc_args,
                                          const std::string& quality) {
  std::vector<std::string> args = cpu_encoder(ffmpeg, nvenc_args[1], quality);
  // Steps over whole pairs: "-cq 19 -pix_fmt yuv420p" carries over only "-pix_fmt yuv420p".
  for (size_t i = 2; i + 1 < nvenc_args.size(); i += 2) {
    if (is_nvenc_only(nvenc_args[i])) continue;
    args.push_back(nvenc_args[i]);
    args.push_back(nvenc_args[i + 1]);
  }
  return args;
}

}  // namespace zorv
