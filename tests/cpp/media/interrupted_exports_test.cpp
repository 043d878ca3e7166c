#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/files.hpp"
#include "media_fixture.hpp"
#include "support/invoke_process.hpp"
#include "shell/stale_temp_files.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    found.push_back(it->path());
  return found;
}

// An ffmpeg that has written part of its output (the last argument) when the program is killed. It
// notes where the file it writes is, also when it is named by a descriptor of the program's.
constexpr const char* kHalfwayFfmpeg = R"(for last; do :; done
[ "$last" = - ] && exit 0
echo half-written > "$last"
readlink -f "$last" > "$(dirname "$0")/writing.txt"
exec sleep 600
)";

// The program killed outright mid-run: the output's name holds nothing half-made (an earlier file
// of that name is whole), and the next start removes what was being written.
TEST(InterruptedExports, AKilledRunLeavesNothingBrokenAndTheNextStartClearsIt) {
  const struct {
    const char* what;
    std::function<std::string(const test::MediaFixture&)> call;
    std::function<fs::path(const test::MediaFixture&)> kept;  // an earlier file that must stay whole
  } cases[] = {
      {"export_video",
       [](const test::MediaFixture& fx) {
         return R"(&export_video {"path":")" + fx.dir().write("clip.mp4", "x").string() +
                R"(","codec":"prores","fps":0,"height":0,"quality":"19"})";
       },
       nullptr},
      {"editor_export over an earlier file",
       [](const test::MediaFixture& fx) {
         return R"(&editor_export {"filter":"","args":["-y","-i","in.mp4",")" + (fx.dir() / "film.mp4").string() +
                R"("],"seconds":1,"codec":"h264","quality":"19","cpu":true})";
       },
       [](const test::MediaFixture& fx) { return fx.dir().write("film.mp4", "the earlier film"); }},
      {"concat_videos",
       [](const test::MediaFixture& fx) {
         return R"(&concat_videos {"paths":[")" + fx.dir().write("shot.mp4", "x").string() + R"("],"name":"reel"})";
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::MediaFixture fx;
    const auto ffmpeg = fx.fake_ffmpeg(kHalfwayFfmpeg);
    const fs::path kept = c.kept ? c.kept(fx) : fs::path();
    test::InvokeProcess host;
    host.send(c.call(fx));
    fs::path writing;
    ASSERT_TRUE(test::eventually([&] {
      const auto text = read_file_bytes(ffmpeg.parent_path() / "writing.txt");
      if (!text || text->empty() || text->back() != '\n') return false;
      writing = text->substr(0, text->size() - 1);
      return true;
    }));
    host.end(SIGKILL);

    // What is being written is hidden beside the output, or in a hidden scratch folder beside it.
    EXPECT_EQ(writing.filename().string()[0] == '.' || writing.parent_path().filename().string()[0] == '.', true)
        << writing;
    EXPECT_TRUE(fs::exists(writing));
    if (!kept.empty()) {
      EXPECT_EQ(*read_file_bytes(kept), "the earlier film");
    }
    EXPECT_EQ(*fx.harness().call("library"), Json::array());
    EXPECT_FALSE(entries(fx.dir() / "data" / "unfinished").empty());
    // The editor's filter script stays behind too; a minute on, the next start removes it, and spares
    // a script written just now (another instance's export may have just begun).
    const fs::path scripts = fx.dir() / "data" / "editor-scripts";
    const auto left = entries(scripts);
    EXPECT_EQ(left.size(), std::string(c.what).starts_with("editor_export") ? 1u : 0u);
    for (const auto& script : left)
      fs::last_write_time(script, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    const fs::path running = std::filesystem::exists(scripts) ? scripts / "filter_1_abcdef.txt" : fs::path();
    if (!running.empty()) {
      ASSERT_TRUE(write_file_bytes(running, "[0:v]null").ok());
    }

    remove_stale_temp_files_at_startup();
    EXPECT_EQ(entries(scripts), running.empty() ? std::vector<fs::path>{} : std::vector<fs::path>{running});
    EXPECT_FALSE(fs::exists(writing));
    EXPECT_FALSE(fs::exists(writing.parent_path()) && writing.parent_path().filename().string()[0] == '.');
    EXPECT_TRUE(entries(fx.dir() / "data" / "unfinished").empty());
    if (!kept.empty()) {
      EXPECT_EQ(*read_file_bytes(kept), "the earlier film");
    }
    // Only the earlier file, or nothing, is left where the output goes.
    for (const auto& folder : {fx.output() / "exports", fx.output() / "storyboards"})
      EXPECT_TRUE(entries(folder).empty()) << folder;
    std::error_code ec;
    fs::remove(ffmpeg.parent_path() / "writing.txt", ec);
  }
}

}  // namespace
}  // namespace zorv
