#include "media/probe.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>

#include "core/elastic_pool.hpp"
#include "core/json.hpp"
#include "core/text.hpp"
#include "media/containment.hpp"
#include "media/picture_header.hpp"
#include "media/tool_run.hpp"
#include "platform/opened_file.hpp"
#include "shell/locators.hpp"
#include "shell/run_capture.hpp"

namespace zorv {
namespace {

// A frame takes a key frame's run of frames at most; a file whose first frame takes longer is no reading.
constexpr std::chrono::seconds kFirstFrameLimit{20};

// ffprobe prints an empty document ("{ }") for a file it cannot read, and exits with an error
// status that run_capture does not keep. Only a video or audio stream (a picture is a video stream
// to ffprobe) makes it media: a text file can read as subtitles or data.
bool names_media_stream(const std::string& document) {
  const auto parsed = Json::parse(document, nullptr, false);
  if (!parsed.is_object()) return false;
  const auto streams = parsed.find("streams");
  if (streams == parsed.end() || !streams->is_array()) return false;
  for (const auto& stream : *streams) {
    const auto type = stream.is_object() ? stream.find("codec_type") : stream.end();
    if (type != stream.end() && (*type == "video" || *type == "audio")) return true;
  }
  return false;
}

bool names_picture(const std::string& document) {
  const auto parsed = Json::parse(document, nullptr, false);
  for (const auto& stream : parsed.value("streams", Json::array()))
    if (stream.is_object() && stream.value("codec_type", "") == "video") return true;
  return false;
}

// The container can name a picture stream that holds no picture: a text file named ".png" is read as
// a PNG stream. Decoding tells, until the first frame comes out: a cut made by stream copy, as phones
// and cameras make them too, starts at a key frame before the cut, and its edit list throws the
// frames before the cut away.
bool decodes_a_picture(const std::string& path) {
  const auto run = run_tool(ffmpeg_path(),
                            {"-v", "error", "-nostdin", "-threads", "1", "-i", path, "-map", "0:v:0", "-frames:v", "1",
                             "-f", "framemd5", "-"},
                            kFirstFrameLimit);
  if (!run) return false;
  // A line for each frame after the lines of "#" that say what the frames are.
  std::string_view rest = run->out;
  while (!rest.empty()) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    if (const auto line = trim(rest.substr(0, end)); !line.empty() && line[0] != '#') return true;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return false;
}

// What ffprobe read from the files of this run, by each file's identity: a file unchanged since
// reads the same, so a project opened again (or after its autosave was restored) runs no ffprobe.
// A file written since has another size or change time, one replaced another inode.
class Readings {
 public:
  std::optional<std::string> find(const struct stat& st) {
    std::lock_guard lock(mutex_);
    const auto found = by_file_.find(identity(st));
    if (found == by_file_.end() || found->second.version != version(st)) return std::nullopt;
    return found->second.document;
  }

  void keep(const struct stat& st, const std::string& document) {
    std::lock_guard lock(mutex_);
    // Bounded: past that many files, what was read starts afresh.
    if (by_file_.size() >= kMostFiles) by_file_.clear();
    by_file_[identity(st)] = {version(st), document};
  }

 private:
  using Identity = std::tuple<dev_t, ino_t>;
  using Version = std::tuple<off_t, long, long, long, long>;
  struct Reading {
    Version version;
    std::string document;
  };
  static constexpr size_t kMostFiles = 1024;

  static Identity identity(const struct stat& st) { return {st.st_dev, st.st_ino}; }
  static Version version(const struct stat& st) {
    return {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  }

  std::mutex mutex_;
  std::map<Identity, Reading> by_file_;
};

Readings& readings() {
  static auto* kept = new Readings;
  return *kept;
}

}  // namespace

Result<std::string> probe_media(AppHandle& app, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return fail(FailureKind::not_found, path, "File not found: " + shown_text(path));
  // ffprobe would wait for ever on a FIFO or a device.
  if (!S_ISREG(st.st_mode)) return fail(FailureKind::unsupported, path, "Not a regular file: " + shown_text(path));
  // ffprobe reads the file opened here, and only that file, by its real path, is let into the page's
  // scope once it read as media: the name may lead to another file by the time the probe ends.
  auto real = canonical_existing(path);
  auto opened = real ? platform::open_regular_file(*real) : Result<platform::OpenedFile>(real.failure());
  if (!opened) return fail(FailureKind::not_found, path, "File not found: " + shown_text(path));
  const std::string file = opened->descriptor_name();
  auto document = readings().find(opened->status());
  if (!document) {
    document = run_blocking([&]() -> std::optional<std::string> {
      auto read = run_capture(
          ffprobe_path(),
          {"-v", "error", "-show_entries",
           "stream=codec_type,width,height,r_frame_rate,duration,color_transfer:format=duration", "-of", "json", file});
      if (!read || !names_media_stream(*read) || (names_picture(*read) && !decodes_a_picture(file))) return {};
      return read;
    });
    if (!document && is_animated_webp(opened->fd()))
      return fail(FailureKind::unsupported, path, "this kind of file (an animated WebP) cannot be decoded here");
    if (!document) return fail(FailureKind::unsupported, path, "ffprobe could not read this file");
    readings().keep(opened->status(), *document);
  }
  app.allow_asset_file(opened->real_path());
  return std::move(*document);
}

}  // namespace zorv
