#include "media/video_export.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <regex>
#include <system_error>
#include <vector>

#include "core/elastic_pool.hpp"
#include "core/name_fit.hpp"
#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "media/encoders.hpp"
#include "media/folder_watch.hpp"
#include "media/output_folder.hpp"
#include "media/tool_run.hpp"
#include "shell/locators.hpp"
#include "shell/run_capture.hpp"
#include "shell/unfinished_outputs.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The quality goes after "-cq"; prores takes none. A source of more than 8 bits keeps them where the
// codec and its players take 10 (HEVC, AV1): PQ and HLG footage made 8-bit bands. NVENC's H.264 has no
// 10-bit mode, and few players take H.264's.
std::vector<std::string> encoder_args(const std::string& codec, const std::string& q, bool deep) {
  const std::string picture = deep ? "p010le" : "yuv420p";
  if (codec == "h264")
    return {"-c:v", "h264_nvenc", "-preset", "p7",       "-tune",   "hq",         "-rc", "vbr", "-cq",
            q,      "-b:v",       "0",       "-pix_fmt", "yuv420p", "-profile:v", "high"};
  if (codec == "hevc")
    return {"-c:v", "hevc_nvenc", "-preset", "p7",       "-tune", "hq",     "-rc", "vbr", "-cq",
            q,      "-b:v",       "0",       "-pix_fmt", picture, "-tag:v", "hvc1"};
  if (codec == "av1")
    return {"-c:v", "av1_nvenc", "-preset", "p7", "-rc", "vbr", "-cq", q, "-b:v", "0", "-pix_fmt", picture};
  return {"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le"};
}

// Whether the source's first picture holds more than 8 bits a sample, by its pixel format's name
// (yuv420p10le, p010le, gbrp12le...); a source ffprobe cannot read counts as 8 bits.
bool has_deep_picture(const std::string& path) {
  const auto format = run_capture(ffprobe_path(), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                   "stream=pix_fmt", "-of", "csv=p=0", path});
  static const std::regex deep("(p|gray|rgb)(9|10|12|14|16)(le|be)?$|^p0(10|12|16)|^(nv20|y21)");
  return format && std::regex_search(std::string(trim(*format)), deep);
}

constexpr const char* kExportCodecs[] = {"h264", "hevc", "av1", "prores"};

bool is_export_codec(const std::string& codec) {
  return std::find(std::begin(kExportCodecs), std::end(kExportCodecs), codec) != std::end(kExportCodecs);
}

// The encoder arguments the export runs: the NVIDIA encoder, or its CPU stand-in where it cannot run.
std::vector<std::string> usable_args(const std::string& ffmpeg, const std::string& codec, const std::string& q,
                                     bool deep = false) {
  auto args = encoder_args(codec, q, deep);
  return codec == "prores" ? args : usable_encoder_args(ffmpeg, args, q);
}

// An optional "+", then ASCII digits; none when it is no unsigned 8-bit number.
std::optional<unsigned> parse_u8(const std::string& text) {
  size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  unsigned value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + unsigned(text[i] - '0');
    if (value > 255) return std::nullopt;
  }
  return value;
}

// The last component's name without its last extension.
std::string source_stem(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "export";
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Level 0 asks for the best picture, which the encoders cannot all give at 0 (x264 turns lossless and
// leaves the high profile, SVT-AV1 reads it as its default): their finest lossy level, 1, is asked.
std::string encoder_quality(const std::string& quality) { return parse_u8(quality) == 0u ? "1" : quality; }

}  // namespace

Result<void> check_export_settings(const VideoExportRequest& r) {
  if (!is_export_codec(r.codec) || r.fps > 120 || r.height > 4320)
    return fail(FailureKind::unsupported, r.codec, "Unsupported export settings");
  const auto quality = parse_u8(r.quality);
  if (!quality) return fail(FailureKind::invalid_input, r.quality, "Invalid export quality");
  if (*quality > 51) return fail(FailureKind::invalid_input, r.quality, "Export quality must be between 0 and 51");
  return {};
}

std::vector<std::pair<std::string, std::string>> export_encoders() {
  return run_blocking([] {
    const std::string ffmpeg = ffmpeg_path();
    std::vector<std::pair<std::string, std::string>> encoders;
    for (const std::string codec : kExportCodecs) encoders.emplace_back(codec, usable_args(ffmpeg, codec, "19").at(1));
    return encoders;
  });
}

Result<std::string> export_video(const VideoExportRequest& r) {
  if (auto checked = check_export_settings(r); !checked) return checked.failure();
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  if (!path_exists(r.path)) return fail(FailureKind::not_found, r.path, "source missing");
  // ffmpeg would wait for ever on a FIFO or a device.
  if (!path_is_regular_file(r.path)) return fail(FailureKind::unsupported, r.path, "source is not a regular file");
  auto exports = own_output_subfolder(engine_output_dir(*backend), "exports");
  if (!exports) return exports.failure();

  std::vector<std::string> filters;
  std::string settings = "_" + r.codec;
  if (r.fps != 0) {
    // The interpolation ends on the source's last frame, so one copy of it goes after: the last
    // frame keeps its time, and a clip ends with its sound.
    filters.push_back("tpad=stop_mode=clone:stop=1");
    filters.push_back("minterpolate=fps=" + std::to_string(r.fps) + ":mi_mode=blend");
    settings += "_" + std::to_string(r.fps) + "fps";
  }
  if (r.height != 0) {
    filters.push_back("scale=-2:" + std::to_string(r.height) + ":flags=lanczos");
    settings += "_" + std::to_string(r.height) + "p";
  }
  auto stamp = nanos_since_epoch_text();
  if (!stamp) return stamp.failure();
  const bool prores = r.codec == "prores";
  const std::string leaf = fitted_name(source_stem(r.path), settings + "_" + *stamp + (prores ? ".mov" : ".mp4"));

  const std::string ffmpeg = ffmpeg_path();
  std::vector<std::string> args = {"-y", "-v", "error", "-i", r.path};
  if (!filters.empty()) {
    std::string joined;
    for (const auto& f : filters) joined += (joined.empty() ? "" : ",") + f;
    args.insert(args.end(), {"-vf", joined});
  }
  // A kept rate keeps each frame at its time: a phone's variable rate made constant gained and lost
  // frames, and its flashes left their sounds.
  if (r.fps == 0) args.insert(args.end(), {"-fps_mode", "vfr"});
  // ffmpeg writes a hidden file beside the export, renamed once whole: a killed or failed run leaves
  // nothing under the export's name. It writes the file made in the folder opened and checked, by its
  // descriptor, so a link swapped in since leads nowhere; that name has no extension to tell the format.
  auto temp = UnfinishedOutput::file_in(*exports, leaf);
  if (!temp) return temp.failure();
  // Renamed through the folder opened, a file on a disk unmounted meanwhile would be said done and be nowhere.
  const FolderWatch exports_folder(exports->real_path());
  const std::vector<std::string> tail = {
      "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", prores ? "mov" : "mp4", temp->descriptor_name()};

  auto run = run_blocking([&] {
    const auto encoder = usable_args(ffmpeg, r.codec, encoder_quality(r.quality), has_deep_picture(r.path));
    args.insert(args.end(), encoder.begin(), encoder.end());
    args.insert(args.end(), tail.begin(), tail.end());
    return run_tool(ffmpeg, args);
  });
  if (!run) return run.failure();
  if (exports_folder.gone()) return exports_folder.gone_failure("the export");
  if (!run->succeeded() || !temp->has_content())
    return fail(FailureKind::unsupported, r.path, tool_failure_text(*run, "ffmpeg", "ffmpeg: ", 300));
  if (auto finished = temp->finish(); !finished) return finished.failure();
  return path_for_page((exports->real_path() / leaf).native());
}

}  // namespace zorv
