#include "media/storyboard_join.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/elastic_pool.hpp"
#include "core/files.hpp"
#include "core/name_fit.hpp"
#include "core/text.hpp"
#include "core/timestamp.hpp"
#include "core/unicode_text.hpp"
#include "media/encoders.hpp"
#include "media/output_folder.hpp"
#include "media/tool_run.hpp"
#include "platform/os_failure.hpp"
#include "shell/locators.hpp"
#include "shell/run_capture.hpp"
#include "shell/unfinished_outputs.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::optional<uint64_t> parse_decimal(std::string_view text) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "N" or "N/D" with both above 0; ffprobe answers "0/0" for streams without a known rate.
bool is_positive_rate(std::string_view rate) {
  const size_t slash = rate.find('/');
  const auto num = parse_decimal(rate.substr(0, slash));
  if (!num || *num == 0) return false;
  if (slash == std::string_view::npos) return true;
  const auto den = parse_decimal(rate.substr(slash + 1));
  return den && *den > 0;
}

ClipInfo probe_video(const std::string& ffprobe, const std::string& clip) {
  const auto video = run_capture(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                           "stream=width,height,r_frame_rate", "-of", "csv=p=0", clip});
  const auto audio = run_capture(
      ffprobe, {"-v", "error", "-select_streams", "a", "-show_entries", "stream=index", "-of", "csv=p=0", clip});
  return parse_clip_info(video.value_or(""), audio.value_or(""));
}

// The length of a clip's picture as ffprobe writes it ("1.000000"); empty when it cannot tell.
std::string picture_seconds(const std::string& ffprobe, const std::string& clip) {
  const auto seconds = run_capture(
      ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0", clip});
  const std::string text(trim(seconds.value_or("")));
  const bool number = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
  return number ? text : "";
}

std::string shot_name(size_t index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "shot_%03zu.mp4", index);
  return buf;
}

std::vector<std::string> shot_arguments(const std::string& ffmpeg, const std::string& clip, const ClipInfo& frame,
                                        bool has_audio, const std::string& shot) {
  const std::string w = std::to_string(frame.width), h = std::to_string(frame.height);
  std::vector<std::string> args = {"-y", "-v", "error", "-i", clip};
  if (!has_audio) args.insert(args.end(), {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"});
  args.insert(args.end(), {"-filter_complex",
                           "[0:v]scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
                               ":(ow-iw)/2:(oh-ih)/2,setsar=1,fps=" + frame.fps + ",format=yuv420p[v]",
                           "-map", "[v]", "-map", has_audio ? "0:a:0" : "1:a", "-shortest"});
  const auto encoder = usable_encoder_args(ffmpeg, {"-c:v", "h264_nvenc", "-preset", "p6", "-cq", "18"}, "18");
  args.insert(args.end(), encoder.begin(), encoder.end());
  args.insert(args.end(), {"-c:a", "aac", "-ar", "48000", "-ac", "2", shot});
  return args;
}

bool made_nonempty(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return !ec && size > 0;
}

Result<void> concat_clips(const std::vector<std::string>& clips, const fs::path& work, const std::string& ffmpeg,
                          UnfinishedOutput& output) {
  const std::string ffprobe = ffprobe_path();
  const ClipInfo frame = probe_video(ffprobe, clips.front());
  std::string list;
  for (size_t i = 0; i < clips.size(); ++i) {
    const bool has_audio = i == 0 ? frame.has_audio : probe_video(ffprobe, clips[i]).has_audio;
    const fs::path shot = work / shot_name(i);
    auto run = run_tool(ffmpeg, shot_arguments(ffmpeg, clips[i], frame, has_audio, shot.native()));
    if (!run) return run.failure();
    if (!run->succeeded() || !made_nonempty(shot))
      return fail(FailureKind::unsupported, clips[i],
                  "shot " + std::to_string(i + 1) + ": " + tool_failure_text(*run, "ffmpeg", "", 240));
    // A shot's sound ends on a whole audio frame, a little after its picture; the next shot must start
    // where the picture ends, or the film's frames fall off their rate at every seam.
    list += concat_list_line(shot.native(), picture_seconds(ffprobe, shot.native()));
  }
  const fs::path list_file = work / "list.txt";
  if (auto written = write_file_bytes(list_file, list); !written) return written.failure();
  // The film is named by its descriptor, which tells no format.
  auto join = run_tool(ffmpeg, {"-y", "-v", "error", "-f", "concat", "-safe", "0", "-i", list_file.native(), "-c",
                                "copy", "-movflags", "+faststart", "-f", "mp4", output.descriptor_name()});
  if (!join) return join.failure();
  if (!join->succeeded() || !output.has_content())
    return fail(FailureKind::unsupported, "", "join: " + tool_failure_text(*join, "ffmpeg", "", 240));
  return output.finish();
}

}  // namespace

ClipInfo parse_clip_info(std::string_view video_line, std::string_view audio_list) {
  ClipInfo info;
  std::vector<std::string_view> fields;
  const std::string_view line = trim(video_line);
  for (size_t start = 0;;) {
    const size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  const auto dimension = [&](size_t i, uint32_t fallback) -> uint32_t {
    const auto v = i < fields.size() ? parse_decimal(fields[i]) : std::nullopt;
    if (!v || *v < 2 || *v > UINT32_MAX) return fallback;
    return uint32_t(*v & ~uint64_t(1));  // yuv420p needs even sizes; one line less is invisible
  };
  info.width = dimension(0, 1280);
  info.height = dimension(1, 720);
  if (fields.size() > 2 && is_positive_rate(fields[2])) info.fps = std::string(fields[2]);
  info.has_audio = !trim(audio_list).empty();
  return info;
}

std::string filter_storyboard_name(std::string_view name) {
  std::string out;
  for (const char* p = name.data(); p < name.data() + name.size();) {
    const char* next = g_utf8_find_next_char(p, name.data() + name.size());
    if (!next) next = name.data() + name.size();
    const gunichar c = g_utf8_get_char_validated(p, next - p);
    // What a file name cannot hold, and controls, which no one means in a title; every script stays.
    const bool kept = c != '/' && c != gunichar(-1) && c != gunichar(-2) && !g_unichar_iscntrl(c);
    if (kept)
      out.append(p, next);
    else
      out += '_';
    p = next;
  }
  return out.empty() ? "storyboard" : nfc_text(out);
}

std::string concat_list_line(const std::string& path, const std::string& outpoint) {
  // Inside single quotes ffmpeg reads every character as it is, backslashes too; a quote closes,
  // is escaped, and reopens.
  std::string quoted;
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "file '" + quoted + "'\n" + (outpoint.empty() ? "" : "outpoint " + outpoint + "\n");
}

Result<std::string> concat_videos(const std::vector<std::string>& paths, const std::string& name) {
  if (paths.empty()) return fail(FailureKind::invalid_input, "", "no shots");
  for (size_t i = 0; i < paths.size(); ++i) {
    // A missing shot is said in the studio's words, not in ffmpeg's; ffmpeg would wait for ever on a
    // FIFO or a device.
    struct stat st {};
    if (::stat(paths[i].c_str(), &st) != 0) return platform::os_failure(errno, paths[i]);
    if (!S_ISREG(st.st_mode))
      return fail(FailureKind::unsupported, paths[i], "shot " + std::to_string(i + 1) + ": not a regular file");
  }
  const auto backend = backend_dir();
  if (!backend) return root_not_found();
  auto storyboards = own_output_subfolder(engine_output_dir(*backend), "storyboards");
  if (!storyboards) return storyboards.failure();
  auto stamp = nanos_since_epoch_text();
  if (!stamp) return stamp.failure();
  // The shots are made in a private folder made in the folder opened and checked, and reached through
  // its descriptor, as the film is: a link swapped in for the storyboards folder since leads nowhere.
  const std::string scratch_name = std::string(kScratchFolderPrefix) + *stamp;
  if (const int e = storyboards->make_folder(scratch_name, 0700); e != 0)
    return platform::os_failure(e, storyboards->real_path() / scratch_name);
  // The shots go with the folder on every way out, also on a full disk; a killed run's at the next start.
  const auto scratch = UnfinishedOutput::scratch_folder(storyboards->real_path() / scratch_name);
  auto work = platform::open_directory_in(*storyboards, scratch_name);
  if (!work) return work.failure();
  const std::string leaf = fitted_name(filter_storyboard_name(name), "_" + *stamp + ".mp4");
  auto joined_file = UnfinishedOutput::file_in(*storyboards, leaf);
  if (!joined_file) return joined_file.failure();
  const std::string ffmpeg = ffmpeg_path();
  auto joined = run_blocking([&] { return concat_clips(paths, work->descriptor_name(), ffmpeg, *joined_file); });
  if (!joined) return joined.failure();
  return path_for_page((storyboards->real_path() / leaf).native());
}

}  // namespace zorv
