/*
 * Checks run_tool's time limit, the failure text made from a finished run, and that an export's
 * ffmpeg does not outlive the program. The first two work within this process. The last starts a
 * host process, learns ffmpeg's pid from a file, ends the host and polls /proc until that pid is
 * gone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/files.hpp"
#include "media/tool_run.hpp"
#include "media_fixture.hpp"
#include "platform/process.hpp"
#include "support/invoke_process.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The state letter stands two characters after the bracket that closes the command name, as in "42
// (sleep) S 1". The name may hold brackets itself, so the last one is sought. A zombie counts as
// ended, and so does a pid whose file cannot be read.
bool alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(ToolRun, ATimeLimitEndsAToolThatHangs) {
  const auto run = run_tool("sleep", {"600"}, std::chrono::milliseconds(200));
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->timed_out);
  EXPECT_FALSE(run->succeeded());
  const auto quick = run_tool("true", {}, std::chrono::seconds(60));
  ASSERT_TRUE(quick);
  EXPECT_FALSE(quick->timed_out);
  EXPECT_TRUE(quick->succeeded());
}

// The program killed outright (no clean-up runs) or ending normally: no ffmpeg it started goes on.
TEST(ToolRun, AFailureSaysWhatTheToolSaidOrHowItEnded) {
  const auto run_with = [](std::string err, platform::ExitStatus status, bool timed_out = false) {
    ToolRun run;
    run.err = std::move(err);
    run.status = status;
    run.timed_out = timed_out;
    return run;
  };
  // With a limit of 4, "Bad\n" just fits and eleven letters are cut to "xyyy". White space alone
  // counts as silence, and a time-out is named ahead of the SIGKILL that ended the run.
  const std::pair<ToolRun, std::string> cases[] = {
      {run_with("Bad\n", {true, 1, 0}), "ffmpeg: Bad\n"},
      {run_with("x" + std::string(10, 'y'), {true, 1, 0}), "ffmpeg: xyyy"},
      {run_with("", {false, 0, SIGKILL}), "ffmpeg stopped before it finished (killed)"},
      {run_with(" \n", {false, 0, SIGTERM}), "ffmpeg stopped before it finished (signal 15)"},
      {run_with("", {true, 0, 0}), "ffmpeg stopped before it finished (exit status 0)"},
      {run_with("", {false, 0, SIGKILL}, true), "ffmpeg stopped before it finished (it ran too long)"},
  };
  for (const auto& [run, text] : cases) EXPECT_EQ(tool_failure_text(run, "ffmpeg", "ffmpeg: ", 4), text) << run.err;
}

TEST(ToolRun, AnExportsFfmpegEndsWithTheProgram) {
  for (const bool killed : {true, false}) {
    test::MediaFixture fx;
    const auto pid_file = fx.dir() / "ffmpeg.pid";
    // exec keeps the shell's pid, so the number written is the sleep's own.
    fx.fake_ffmpeg("echo $$ > '" + pid_file.string() + "'\nexec sleep 600\n");
    test::InvokeProcess host;
    host.send("&editor_export {\"filter\":\"\",\"args\":[\"-y\",\"" + (fx.dir() / "o.mp4").string() +
              "\"],\"seconds\":1,\"codec\":\"h264\",\"quality\":\"19\",\"cpu\":true}");
    pid_t ffmpeg = 0;
    ASSERT_TRUE(test::eventually([&] {
      const auto text = read_file_bytes(pid_file);
      // The redirect creates the file before echo fills it; the newline shows that the number is
      // whole.
      if (!text || text->empty() || text->back() != '\n') return false;
      ffmpeg = std::stoi(*text);
      return true;
    }));
    EXPECT_TRUE(alive(ffmpeg));
    host.end(killed ? SIGKILL : SIGTERM);
    EXPECT_TRUE(test::eventually([&] { return !alive(ffmpeg); })) << (killed ? "after SIGKILL" : "after SIGTERM");
    // A failed expectation must not leave the ten-minute sleep running.
    if (alive(ffmpeg)) ::kill(ffmpeg, SIGKILL);
  }
}

}  // namespace
}  // namespace zorv
