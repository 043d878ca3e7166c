#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "core/files.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

constexpr const char* kInside = "inside-bytes";
constexpr const char* kOutside = "OUTSIDE-BYTES";

// Keeps replacing `entry` with a regular file and with a link to `outside`, each renamed into place,
// until stopped; leaves the regular file there.
class LinkSwapper {
 public:
  LinkSwapper(fs::path entry, fs::path outside) : entry_(std::move(entry)), outside_(std::move(outside)) {
    thread_ = std::thread([this] {
      const fs::path link = entry_.parent_path() / ".swap-link";
      const fs::path file = entry_.parent_path() / ".swap-file";
      std::error_code ec;
      while (!stop_.load()) {
        fs::remove(link, ec);
        fs::create_symlink(outside_, link, ec);
        fs::rename(link, entry_, ec);
        (void)write_file_bytes(file, kInside);
        fs::rename(file, entry_, ec);
      }
    });
  }
  LinkSwapper(const LinkSwapper&) = delete;
  LinkSwapper& operator=(const LinkSwapper&) = delete;
  ~LinkSwapper() {
    stop_.store(true);
    thread_.join();
  }

 private:
  fs::path entry_;
  fs::path outside_;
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

}  // namespace
}  // namespace zorv
