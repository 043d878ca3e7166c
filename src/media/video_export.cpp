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
#include "media/export_codecs.hpp"
#include "media/folder_watch.hpp"
#include "media/output_folder.hpp"
#include "media/tool_run.hpp"
#include "shell/locators.hpp"
#include "shell/run_capture.hpp"
#include "shell/unfinished_outputs.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Whether the source's first picture holds more than 8 bits a sample, by its pixel format's name
// (yuv420p10le, p010le, gbrp12le...); a source ffprobe cannot read counts as 8 bits.
bool has_deep_picture(const std::string& path) {
  const auto format = run_capture(ffprobe_path(), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                   "stream=pix_fmt", "-of", "csv=p=0", path});
  static const std::regex deep("(p|gray|rgb)(9|10|12|14|16)(le|be)?$|^p0(10|12|16)|^(nv20|y21)");
  return format && std::regex_search(std::string(trim(*format)), deep);
}

// The encoder arguments the export runs: the NVIDIA encoder, or its CPU stand-in where it cannot run.
std::vector<std::string> usable_args(const std::string& ffmpeg, const ExportCodec& codec, const std::string& q,
                                     bool deep) {
  auto args = codec_encoder_args(codec, kDeliverPreset, q, deep, ffmpeg, false);
  return codec.nvenc.empty() ? args : usable_encoder_args(ffmpeg, args, q);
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

}  // namespace

Result<void> check_export_settings(const VideoExportRequest& r) {
  if (!export_codec(r.codec) || r.fps > 120 || r.height > 4320)
    return fail(FailureKind::unsupported, r.codec, "Unsupported export settings");
  if (auto quality = encoder_quality(r.quality); !quality) return quality.failure();
  return {};
}

std::vector<std::string> export_encoders() {
  return run_blocking([] {
    const std::string ffmpeg = ffmpeg_path();
    std::vector<std::string> encoders;
    for (const auto& codec : export_codecs()) encoders.push_back(codec_encoder_here(codec, ffmpeg));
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
  const ExportCodec codec = *export_codec(r.codec);
  const std::string container(codec.container);
  const std::string leaf = fitted_name(source_stem(r.path), settings + "_" + *stamp + "." + container);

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
      "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", container, temp->descriptor_name()};

  auto run = run_blocking([&] {
    const auto encoder = usable_args(ffmpeg, codec, *encoder_quality(r.quality), has_deep_picture(r.path));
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
