#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#include "core/files.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

constexpr const char* kInside = "inside-bytes";
constexpr const char* kOutside = "OUTSIDE-BYTES";

// Keeps exchanging `entry` (a file or a folder) with a link to `outside`, atomically, until stopped;
// leaves the entry there.
class LinkSwapper {
 public:
  LinkSwapper(fs::path entry, const fs::path& outside)
      : entry_(std::move(entry)), link_(entry_.parent_path() / ".swap-link") {
    fs::create_symlink(outside, link_);
    thread_ = std::thread([this] {
      while (!stop_.load())
        if (exchange()) swapped_ = !swapped_;
    });
  }
  LinkSwapper(const LinkSwapper&) = delete;
  LinkSwapper& operator=(const LinkSwapper&) = delete;
  ~LinkSwapper() {
    stop_.store(true);
    thread_.join();
    if (swapped_) exchange();
    fs::remove(link_);
  }

 private:
  bool exchange() const { return ::renameat2(AT_FDCWD, entry_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0; }

  fs::path entry_;
  fs::path link_;
  bool swapped_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct SwapCase {
  const char* name;
  fs::path entry;  // below the backend folder
  std::string command;
  Json args;
  // What the answer shows of the file read: its text, or the bytes of the copy it made.
  std::function<std::string(const MediaFixture&, const Answer&)> read_back;
};

std::string answered_text(const MediaFixture&, const Answer& answer) {
  return answer.ok() && answer->is_string() ? answer->get<std::string>() : std::string();
}

std::string kept_frame(const MediaFixture& fx, const Answer& answer) {
  if (!answer.ok()) return {};
  auto bytes = read_file_bytes(fx.output() / (*answer)["filename"].get<std::string>());
  return bytes ? *bytes : std::string();
}

TEST(SwappedLinks, AReadOfACheckedNameNeverFollowsALinkSwappedIn) {
  const std::vector<SwapCase> cases = {
      {"sidecar", "ComfyUI/output/a.png.zorv.json", "read_sidecar", {{"path", "a.png"}}, answered_text},
      {"workflow by path",
       "ComfyUI/user/default/workflows/f/w.json",
       "read_workflow_rel",
       {{"rel", "f/w.json"}},
       answered_text},
      {"workflow by name",
       "ComfyUI/user/default/workflows/f/w.json",
       "read_workflow",
       {{"name", "w.json"}},
       answered_text},
      {"live frame",
       "ComfyUI/temp/temp/f.png",
       "save_live_frame",
       {{"filename", "f.png"}, {"subfolder", ""}},
       kept_frame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MediaFixture fx;
    fx.output_file("a.png");
    const auto outside = fx.dir().write("outside.txt", kOutside);
    fx.dir().write((fx.backend() / c.entry).lexically_relative(fx.dir().path()), kInside);
    auto& h = fx.harness();
    {
      LinkSwapper swapper(fx.backend() / c.entry, outside);
      int outside_reads = 0;
      for (int i = 0; i < 2000; ++i)
        if (c.read_back(fx, h.call(c.command, c.args)).find(kOutside) != std::string::npos) ++outside_reads;
      EXPECT_EQ(outside_reads, 0);
    }
    EXPECT_EQ(c.read_back(fx, h.call(c.command, c.args)), kInside);
  }
}

std::string bytes_of(const fs::path& file) {
  auto bytes = read_file_bytes(file);
  return bytes ? *bytes : std::string();
}

// Every file below the folder, by its path there, with its bytes.
std::map<fs::path, std::string> contents(const fs::path& folder) {
  std::map<fs::path, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    found[entry.path().lexically_relative(folder)] = entry.is_regular_file() ? bytes_of(entry.path()) : "(folder)";
  }
  return found;
}

// Stands in for ffmpeg: writes its last argument, unless that is its standard output.
constexpr const char* kWritingFfmpeg = "for last; do :; done\n[ \"$last\" = - ] || echo made > \"$last\"\n";
constexpr int kToolCalls = 1000;
constexpr int kSidecarCalls = 2000;

std::string clip_name(int i) { return "clip" + std::to_string(i) + ".mp4"; }

// True when the answer names a file that the stand-in ffmpeg wrote in the folder.
bool made_in(const fs::path& folder, const Answer& answer) {
  return answer.ok() && fs::path(answer->get<std::string>()).parent_path() == folder &&
         bytes_of(answer->get<std::string>()) == "made\n";
}

struct WriteCase {
  const char* name;
  fs::path folder;  // below the backend folder, swapped for a link to a folder outside
  std::function<void(const MediaFixture&)> prepare;
  std::string command;
  std::function<Json(const MediaFixture&, int)> args;  // for the call of that number
  int calls;
  // True when the answer's write landed inside the swapped folder.
  std::function<bool(const MediaFixture&, const Answer&)> landed;
};

TEST(SwappedLinks, AWriteIntoACheckedFolderNeverLandsOutsideIt) {
  const std::vector<WriteCase> cases = {
      // A render's recipe is written once: each call writes that of a render of its own.
      {"sidecar", "ComfyUI/output/sub",
       [](const MediaFixture& fx) {
         fx.output_file("sub/old.png.zorv.json", "old recipe");
         for (int i = 0; i <= kSidecarCalls; ++i) fx.output_file("sub/a" + std::to_string(i) + ".png");
       },
       "write_sidecar",
       [](const MediaFixture&, int i) {
         return Json{{"path", "sub/a" + std::to_string(i) + ".png"}, {"json", kInside}};
       },
       kSidecarCalls,
       [](const MediaFixture& fx, const Answer& answer) {
         return answer.ok() &&
                bytes_of(fx.output() / ("sub/a" + std::to_string(kSidecarCalls) + ".png.zorv.json")) == kInside;
       }},
      {"thumbnail", "ComfyUI/output/.zorvthumbs",
       [](const MediaFixture& fx) {
         fx.output_file(".zorvthumbs/old.jpg");
         // A clip of its own for each call, so that each makes a thumbnail.
         for (int i = 0; i <= kToolCalls; ++i) fx.output_file(clip_name(i));
       },
       "thumb",
       [](const MediaFixture&, int i) {
         return Json{{"path", clip_name(i)}};
       },
       kToolCalls,
       [](const MediaFixture& fx, const Answer& answer) { return made_in(fx.output() / ".zorvthumbs", answer); }},
      {"video export", "ComfyUI/output/exports", [](const MediaFixture& fx) { fx.output_file("exports/old.mp4"); },
       "export_video",
       [](const MediaFixture& fx, int) {
         return Json{
             {"path", (fx.dir() / "in.mp4").string()}, {"codec", "h264"}, {"fps", 0}, {"height", 0}, {"quality", "19"}};
       },
       kToolCalls,
       [](const MediaFixture& fx, const Answer& answer) { return made_in(fx.output() / "exports", answer); }},
      {"storyboard join", "ComfyUI/output/storyboards",
       [](const MediaFixture& fx) { fx.output_file("storyboards/old.mp4"); }, "concat_videos",
       [](const MediaFixture& fx, int) {
         return Json{{"paths", {(fx.dir() / "in.mp4").string()}}, {"name", "reel"}};
       },
       kToolCalls,
       [](const MediaFixture& fx, const Answer& answer) { return made_in(fx.output() / "storyboards", answer); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MediaFixture fx;
    // The thumbnails' ffmpeg and the program's own.
    const auto ffmpeg = fx.fake_ffmpeg(kWritingFfmpeg);
    const fs::path thumbnails_ffmpeg = fx.backend() / "ComfyUI/custom_nodes/ComfyUI-Lumo5-Enhancer/ffmpeg/bin/ffmpeg";
    fs::create_directories(thumbnails_ffmpeg.parent_path());
    fs::copy_file(ffmpeg, thumbnails_ffmpeg);
    fx.dir().write("in.mp4", "x");
    c.prepare(fx);
    // The folder outside holds what the swapped one does, so a path through the link resolves.
    const fs::path outside = fx.dir() / "outside";
    fs::copy(fx.backend() / c.folder, outside, fs::copy_options::recursive);
    fx.dir().write("outside/planted.txt", kOutside);
    const auto before = contents(outside);
    auto& h = fx.harness();
    {
      LinkSwapper swapper(fx.backend() / c.folder, outside);
      for (int i = 0; i < c.calls; ++i) {
        const auto answer = h.call(c.command, c.args(fx, i));
        if (!answer.ok()) {
          EXPECT_FALSE(answer.error().empty());
        }
      }
    }
    EXPECT_EQ(contents(outside), before);
    EXPECT_TRUE(c.landed(fx, h.call(c.command, c.args(fx, c.calls))));
  }
}

}  // namespace
}  // namespace zorv
