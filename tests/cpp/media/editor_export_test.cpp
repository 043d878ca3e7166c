/*
 * Exercises the editor's video export: the helpers that compute progress, rewrite arguments,
 * compare output with inputs and word failures are called directly, while whole exports go mostly
 * through the editor_export command. Many runs put a shell script in ffmpeg's place, which leaves
 * what it was given beside itself for the test to read back; others run the real ffmpeg. A run is
 * judged by its answer, by the editor-progress events the app recorded, and by what is left on
 * disk. Environment variables steer the scripted ffmpeg, so they are set before the call they are
 * meant for.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "core/text.hpp"
#include "core/files.hpp"
#include "media/editor_export.hpp"
#include "shell/locators.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

// Keeps the order of sending and covers everything the app has recorded so far, so a second export
// in the same fixture adds to the values of the first.
std::vector<double> progress_events(const RecordingApp& app) {
  std::vector<double> values;
  for (const auto& e : app.events())
    if (e.name == "editor-progress") values.push_back(e.payload.get<double>());
  return values;
}

// On the CPU's H.264 encoder, whose arguments the program puts before the output.
Json export_request(const std::string& filter, const std::vector<std::string>& args, double seconds) {
  // The quality travels as text and comes out as the value after -crf; seconds is the length that
  // progress is measured against.
  return {{"filter", filter}, {"args", args},    {"seconds", seconds},
          {"codec", "h264"},  {"quality", "19"}, {"cpu", true}};
}

// One argument per line, as the scripted ffmpeg's printf writes them, so this can be spliced into
// the expected args.txt. The 19 is the quality in export_request; the two change together.
constexpr const char* kCpuH264Args = "-c:v\nlibx264\n-preset\nmedium\n-crf\n19\n-pix_fmt\nyuv420p\n-profile:v\nhigh\n";

// Each test gets its own data folder, so the script folder can be inspected.
struct ExportFixture : MediaFixture {
  // Only names the folder and does not create it, so a test can also check that an export never
  // got as far as making it.
  fs::path script_folder() const { return dir() / "data" / "editor-scripts"; }
  test::ScopedEnv env;
};

TEST(ProgressFraction, IsTheShareOfTheSecondsHeldBetweenZeroAndOne) {
  // The value is in microseconds: 2500000 is 2.5 s, which over 10 s gives 0.25. A number out of
  // range is clamped, while text that is not wholly a number gives no value, so "-5" is 0 but
  // "12abc" is nothing. The rows with a length of 0, -3 or NAN fit a length of one millisecond:
  // 1000 is 0.001 s and gives 1, 500 gives 0.5.
  const std::tuple<std::string, double, std::optional<double>> cases[] = {
      {"2500000", 10, 0.25}, {"  2500000 \t", 10, 0.25}, {"-5", 10, 0.0},
      {"99000000", 10, 1.0}, {"N/A", 10, std::nullopt},  {"", 10, std::nullopt},
      {"1000", 0, 1.0},      {"1000", -3, 1.0},          {"500", NAN, 0.5},
      {"+1000000", 4, 0.25}, {"12abc", 4, std::nullopt},
  };
  for (const auto& [value, seconds, expected] : cases) {
    const auto p = progress_fraction(value, seconds);
    // Has to stop the test on a mismatch, because *expected is read below once p is known to hold
    // a value.
    ASSERT_EQ(p.has_value(), expected.has_value()) << value;
    if (p) {
      EXPECT_DOUBLE_EQ(*p, *expected) << value << " over " << seconds;
    }
  }
}

TEST(ExportArguments, ReplaceOnlyTheExactPlaceholderAndMapTheFileOption) {
  // The placeholder counts only as a whole argument in this exact case, so "@filter@" and
  // "x@FILTER@" pass through. "-/filter_complex" turns into the older spelling, and an argument
  // already spelled that way stays as it is.
  EXPECT_EQ(export_arguments({"-/filter_complex", "@FILTER@", "@filter@", "x@FILTER@", "-filter_complex_script",
                              "@FILTER@", "out.mp4"},
                             "/t/f.txt"),
            (std::vector<std::string>{"-filter_complex_script", "/t/f.txt", "@filter@", "x@FILTER@",
                                      "-filter_complex_script", "/t/f.txt", "out.mp4"}));
  // The last argument is taken as the output and compared with what follows each -i. The ".." is
  // resolved first, so /a/../a/clip.mp4 meets the first input.
  EXPECT_TRUE(output_is_an_input({"-i", "/a/clip.mp4", "-i", "b.mp4", "/a/../a/clip.mp4"}));
  EXPECT_TRUE(output_is_an_input({"-i", "file:/a/clip.mp4", "/a/clip.mp4"}));
  EXPECT_FALSE(output_is_an_input({"-i", "/a/clip.mp4", "/a/clip2.mp4"}));
  EXPECT_FALSE(output_is_an_input({}));
}

TEST(ExportArguments, AnOutputIsAnInputWhenItIsThatFileNotWhenOnlyItsNameLooksAlike) {
  test::TempDir dir;
  const auto clip = dir.write("clip.mp4", "input");
  // Differs from the input only in case, so this test needs a file system that tells case apart;
  // elsewhere this write would land on clip.mp4 itself.
  dir.write("Clip.mp4", "another file");
  dir.write("a\\clip.mp4", "another file");
  fs::create_symlink(clip, dir / "link.mp4");
  fs::create_hard_link(clip, dir / "hard.mp4");
  // Both links reach the input's own data, so writing to them would destroy it. The backslash is
  // an ordinary character of a name here, and new.mp4 does not exist yet, which has to give a
  // plain false.
  const std::pair<std::string, bool> outputs[] = {
      {"link.mp4", true}, {"hard.mp4", true}, {"Clip.mp4", false}, {"a\\clip.mp4", false}, {"new.mp4", false}};
  for (const auto& [name, same] : outputs)
    EXPECT_EQ(output_is_an_input({"-i", "file:" + clip.string(), (dir / name).string()}), same) << name;
}

// A stand-in ffmpeg: records its arguments and the filter script it was given, writes its output
// (the last argument), plays a scripted standard output and error, and exits as told.
constexpr const char* kScriptedFfmpeg = R"(here=$(dirname "$0")
printf '%s\n' "$@" > "$here/args.txt"
for a; do case "$a" in */editor-scripts/filter_*) cp "$a" "$here/script.txt"; stat -c %a "$a" > "$here/mode.txt";; esac; done
for last; do :; done
[ -n "$last" ] && echo exported > "${last#file:}"
[ -n "$FAKE_OUT" ] && cat "$FAKE_OUT"
[ -n "$FAKE_ERR" ] && cat "$FAKE_ERR" >&2
exit "${FAKE_EXIT:-0}"
)";

TEST(EditorExport, WritesAPrivateScriptAndRemovesItAfterwards) {
  ExportFixture fx;
  const auto ffmpeg = fx.fake_ffmpeg(kScriptedFfmpeg);
  const std::string filter = "[0:v]scale=32:32[vout];\n[0:a]anull[aout]";
  // Putting the placeholder last as well makes the answer name the script, which is how the test
  // learns a file name that differs from run to run.
  auto answer = fx.harness().call(
      "editor_export", export_request(filter, {"-i", "a.mp4", "-/filter_complex", "@FILTER@", "@FILTER@"}, 1));
  ASSERT_TRUE(answer.ok()) << answer.error();
  const std::string script = *answer;  // the last argument was the placeholder
  EXPECT_TRUE(std::regex_match(fs::path(script).filename().string(), std::regex("filter_[0-9]+_[A-Za-z0-9]{6}\\.txt")));
  EXPECT_EQ(fs::path(script).parent_path(), fx.script_folder());
  EXPECT_EQ(*read_file_bytes(ffmpeg.parent_path() / "args.txt"),
            "-i\na.mp4\n-filter_complex_script\n" + script + "\n" + kCpuH264Args + script + "\n");
  EXPECT_EQ(*read_file_bytes(ffmpeg.parent_path() / "script.txt"), filter);
  EXPECT_EQ(*read_file_bytes(ffmpeg.parent_path() / "mode.txt"), "600\n");
  EXPECT_FALSE(fs::exists(script));
  struct stat st {};
  ASSERT_EQ(::stat(fx.script_folder().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: the
  // owner alone may enter or list the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // With no arguments at all the answer is the empty text.
  EXPECT_EQ(*fx.harness().call("editor_export", export_request("", {}, 1)), "");
}

TEST(EditorExport, ProgressLinesBecomeEventsAndAFailureIsOneSentenceWithItsDetailLogged) {
  ExportFixture fx;
  fx.fake_ffmpeg(kScriptedFfmpeg);
  // Of these lines only three give an event over 10 s: 2500000 is 0.25, -5 is clamped to 0 and
  // 99000000 to 1. "N/A" and the empty value give none, and neither do the frame and progress
  // lines. The spaces and the carriage return around a value are ignored. The step back from 0.25
  // to 0 is passed on as it comes.
  const auto out = fx.dir().write("progress.txt",
                                  "frame=1\nout_time_us=N/A\r\nout_time_us=\nout_time_us= 2500000 \r\nout_time_us=-5\n"
                                  "out_time_us=99000000\nprogress=end\n");
  const std::string long_error = "\xC3\xA9" + std::string(999, 'x');
  const auto err = fx.dir().write("err.txt", long_error);
  fx.env.set("FAKE_OUT", out.string()).set("FAKE_ERR", err.string());
  const std::string out_file = (fx.dir() / "out.mp4").string();
  ASSERT_TRUE(fx.harness().call("editor_export", export_request("f", {out_file}, 10)).ok());
  EXPECT_EQ(progress_events(fx.harness().app), (std::vector<double>{0.25, 0, 1}));
  fx.env.set("FAKE_EXIT", "1");
  // Rewrites the file that FAKE_ERR already points to, so the next run prints this text instead.
  // Its last line is the one that becomes the sentence.
  fx.dir().write("err.txt", "Stream mapping:\n  Stream #0:0 -> #0:0\nfile:/m/gone.mp4: No such file or directory\n");
  EXPECT_EQ(fx.harness().call("editor_export", export_request("f", {out_file}, 10)).error(),
            "ffmpeg could not finish the export: file:/m/gone.mp4: No such file or directory.");
  EXPECT_TRUE(fs::is_empty(fx.script_folder()));
  // The whole account goes to the app log, after the sentence the page shows.
  const auto logs = logs_dir();
  ASSERT_TRUE(logs.has_value());
  const auto log = read_file_bytes(*logs / "zorv-ai.log");
  ASSERT_TRUE(log.ok()) << log.error();
  EXPECT_NE(log->find("editor export: ffmpeg could not finish the export: file:/m/gone.mp4"), std::string::npos);
  // The line is logged without the two spaces it was indented by.
  EXPECT_NE(log->find("editor export: ffmpeg: Stream #0:0 -> #0:0\n"), std::string::npos) << *log;
}

TEST(FfmpegFailureText, SaysInOneSentenceWhatFailed) {
  // The fields are whether the process exited by itself, its exit status, and the signal that
  // ended it; the last check below uses {false, 0, 15}.
  const platform::ExitStatus exit1{true, 1, 0};
  const std::pair<std::string, std::string> cases[] = {
      {"", "ffmpeg could not finish the export (exit status 1)."},
      {"\n  \n", "ffmpeg could not finish the export (exit status 1)."},
      {"Stream mapping:\n[h264_nvenc @ 0x55e4cd0c48c0] Cannot load libcuda.so.1\nConversion failed!\n",
       "ffmpeg could not finish the export: Cannot load libcuda.so.1."},
      {"[AVFilterGraph @ 0x5] No such filter: 'nosuch'\nError initializing complex filters.\r\n",
       "ffmpeg could not finish the export: Error initializing complex filters."},
      {"[not a tag] kept as written", "ffmpeg could not finish the export: [not a tag] kept as written."},
      {"[Parsed_lut3d_0 @ 0x5] /looks/warm.cube: No such file or directory\n"
       "[AVFilterGraph @ 0x6] Error initializing filter 'lut3d' with args 'file=/looks/warm.cube'\n"
       "Failed to inject frame into filter network: No such file or directory\n",
       "ffmpeg could not finish the export: /looks/warm.cube: No such file or directory."},
      {"file:/m/gone.mp4: No such file or directory\nError opening input files: No such file or directory\n",
       "ffmpeg could not finish the export: file:/m/gone.mp4: No such file or directory."},
      {"bad \xFF bytes", "ffmpeg could not finish the export: bad \uFFFD bytes."},
      {"\xC3\xA9" + std::string(400, 'x'),
       "ffmpeg could not finish the export: \xC3\xA9" + std::string(199, 'x') + "\u2026"},
  };
  for (const auto& [err, expected] : cases) EXPECT_EQ(ffmpeg_failure_text(err, exit1), expected) << err;
  // A signal outranks whatever ffmpeg printed, so the text is not quoted here.
  EXPECT_EQ(ffmpeg_failure_text("Exiting normally, received signal 15.", {false, 0, 15}),
            "ffmpeg was terminated (signal 15) before the export was finished.");
}

TEST(EditorExport, RefusesToOverwriteAnInputAndReportsAMissingFfmpeg) {
  ExportFixture fx;
  const auto clip = fx.dir().write("clip.mp4", "precious");
  auto& h = fx.harness();
  // With -y the real ffmpeg would overwrite without asking, so the refusal has to come before it
  // is started.
  EXPECT_FALSE(h.call("editor_export", export_request("f", {"-y", "-i", clip.string(), clip.string()}, 1)).ok());
  EXPECT_EQ(*read_file_bytes(clip), "precious");
  // The refusal also comes before the script folder is made, so nothing needs tidying up.
  EXPECT_FALSE(fs::exists(fx.script_folder()));
  // This folder is never created, so the search for ffmpeg finds nothing.
  fx.env.set("PATH", (fx.dir() / "empty").string());
  EXPECT_EQ(h.call("editor_export", export_request("f", {"out.mp4"}, 1)).kind(), FailureKind::not_found);
  // The length 21 is given because a string built from the bare literal would end at the NUL,
  // after 18 characters. PATH still leads nowhere, yet the answer is about the filter, so that
  // check comes before the missing ffmpeg is reported.
  EXPECT_EQ(h.call("editor_export", export_request(std::string("lut3d=file=/a.cube\0/b", 21), {"out.mp4"}, 1)).error(),
            "The filter graph holds a NUL character");
  // is_empty throws for a missing folder, so this also shows that the folder exists by now and
  // that the failed runs left no script in it.
  EXPECT_TRUE(fs::is_empty(fx.script_folder()));
}

TEST(EditorExport, RealExportRisesToOne) {
  ExportFixture fx;
  const auto clip = fx.dir() / "clip.mp4";
  test::make_clip(clip);
  const auto out = fx.dir() / "out.mp4";
  // "-progress pipe:1" makes ffmpeg write its out_time_us lines to standard output, where the
  // events come from. The request's length equals the "-t 1" limit, so the share can reach 1.
  auto answer = fx.harness().call(
      "editor_export",
      export_request("[0:v]scale=32:32[vout];[0:a]anull[aout]",
                     {"-y",   "-v",     "error", "-i",        clip.string(), "-/filter_complex", "@FILTER@",
                      "-map", "[vout]", "-map",  "[aout]",    "-c:v",        "libx264",          "-c:a",
                      "aac",  "-t",     "1",     "-progress", "pipe:1",      out.string()},
                     1));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, out.string());
  // The source clip is 64 wide, so 32 shows that the graph in the script file was really applied.
  EXPECT_EQ(test::probe_field(out, "v:0", "width"), "32");
  const auto events = progress_events(fx.harness().app);
  // front() and back() below are undefined on an empty vector, so the test has to stop here.
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(std::is_sorted(events.begin(), events.end()));
  EXPECT_GE(events.front(), 0.0);
  EXPECT_DOUBLE_EQ(events.back(), 1.0);
  // Given no arguments the real ffmpeg only prints its usage; the answer says what the request lacked.
  const auto empty = fx.harness().call("editor_export", export_request("", {}, 1));
  EXPECT_EQ(empty.error(), "The export names no output file.");
  EXPECT_EQ(empty.kind(), FailureKind::invalid_input);
}

TEST(EditorExport, CancelEndsExactlyTheRunningExport) {
  ExportFixture fx;
  auto& h = fx.harness();
  EXPECT_EQ(*h.call("editor_export_cancel"), nullptr);  // nothing running: nothing happens
  const auto out = fx.dir() / "long.mp4";
  // A ten-minute source read in real time: only the cancel ends it within the test.
  auto running = std::async(std::launch::async, [&] {
    // Runs on a second thread with h and out captured by reference. The future is declared after
    // them and its destructor waits for the call, so both outlive it.
    return h.call("editor_export",
                  export_request("[0:v]null[vout]",
                                 {"-y", "-v", "error", "-re", "-f", "lavfi", "-i", "testsrc2=s=64x64:r=25:d=600",
                                  "-filter_complex_script", "@FILTER@", "-map", "[vout]", "-c:v", "libx264",
                                  "-progress", "pipe:1", out.string()},
                                 600));
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The first event proves that ffmpeg is running. A cancel sent earlier could find nothing to
  // end, like the one at the top of the test, and the export would go on.
  while (progress_events(h.app).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(progress_events(h.app).empty());
  EXPECT_EQ(*h.call("editor_export_cancel"), nullptr);
  // Waits with a limit first, because get() alone would block for as long as the export runs.
  ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto answer = running.get();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Export cancelled.");
  EXPECT_TRUE(fs::is_empty(fx.script_folder()));
  EXPECT_FALSE(fs::exists(out)) << "the half-written file is removed";
  EXPECT_EQ(*h.call("editor_export_cancel"), nullptr);  // the slot is empty again
}

// ffmpeg looping on a picture it cannot decode keeps reporting the same time, or nothing: either way
// the export ends within the limit with a sentence, and nothing of it stays.
TEST(EditorExport, AnFfmpegWhoseTimeStandsStillIsEnded) {
  ExportFixture fx;
  const auto out = fx.dir() / "stuck.mp4";
  // The first script keeps printing, so output by itself must not count as progress; only a
  // changed time does. The second prints once and falls silent, and its exec replaces the shell
  // with sleep, leaving a single process to end.
  for (const char* body : {"while :; do echo out_time_us=N/A; echo out_time_us=40000; sleep 0.1; done\n",
                           "echo out_time_us=40000; exec sleep 600\n"}) {
    fx.fake_ffmpeg(body);
    const auto started = std::chrono::steady_clock::now();
    // Calls the function directly because the time limit is an argument here, while the request
    // built for the command has no field for it.
    const auto answer =
        editor_export(fx.harness().app, "f", {"-progress", "pipe:1", out.string()}, 10, std::chrono::seconds(1));
    ASSERT_FALSE(answer.ok()) << body;
    EXPECT_EQ(answer.error(), "ffmpeg made no progress for 1 seconds, so the export was stopped.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "ended, not waited out";
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(fs::is_empty(fx.script_folder()));
  }
  // Time that moves, however slowly, is progress.
  fx.fake_ffmpeg(
      "for t in 1 2 3 4 5 6 7 8; do echo out_time_us=${t}00000; sleep 0.3; done; "
      "for last; do :; done; echo x > \"$last\"\n");
  // Eight steps of 0.3 s take about 2.4 s, well over the 1 s limit, but the time changes at each
  // step, so the wait starts afresh. The script then writes its last argument, as an export
  // without output would fail.
  EXPECT_TRUE(
      editor_export(fx.harness().app, "f", {"-progress", "pipe:1", out.string()}, 1, std::chrono::seconds(1)).ok());
}

// An export over an earlier file replaces it only once the new one is whole: a failed run, or one
// that wrote nothing, leaves the earlier file as it was; a finished one takes its name and mode.
TEST(EditorExport, AnEarlierFileOfTheNameStaysUntilTheNewOneIsWhole) {
  ExportFixture fx;
  const auto out = fx.dir() / "kept.mp4";
  std::ofstream(out) << "earlier";
  // A distinctive mode, so the check at the end can tell a kept mode from one a new file happened
  // to get.
  fs::permissions(out, fs::perms(0640));
  auto& h = fx.harness();
  const auto answer =
      h.call("editor_export", export_request("[0:v]no_such_filter[vout]",
                                             {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=64x64:r=25:d=1",
                                              "-filter_complex_script", "@FILTER@", "-map", "[vout]", out.string()},
                                             1));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(*read_file_bytes(out), "earlier");

  const auto ffmpeg = fx.fake_ffmpeg("exit 0\n");  // ends well without writing a byte
  // Exit status 0 is not enough for success. The sentence names the file that was asked for, not
  // the temporary one ffmpeg was given.
  EXPECT_EQ(h.call("editor_export", export_request("f", {"-y", out.string()}, 1)).error(),
            "ffmpeg could not finish the export: it wrote nothing to " + out.string() + ".");
  EXPECT_EQ(*read_file_bytes(out), "earlier");

  fx.fake_ffmpeg(kScriptedFfmpeg);
  // The answer repeats the output as the caller spelled it, "file:" included, although ffmpeg
  // wrote under another name.
  ASSERT_EQ(*h.call("editor_export", export_request("f", {"-y", "file:" + out.string()}, 1)), "file:" + out.string());
  EXPECT_EQ(*read_file_bytes(out), "exported\n");
  EXPECT_EQ(fs::status(out).permissions(), fs::perms(0640));
  // The stand-in was handed the hidden file beside it, with "file:" kept in front.
  const auto args = *read_file_bytes(ffmpeg.parent_path() / "args.txt");
  // Only the start of the temporary name is looked for, since the rest is not known to the test.
  EXPECT_TRUE(args.find("file:" + (fx.dir() / ".kept.mp4.zorv-tmp-").string()) != std::string::npos) << args;
  // Covers all three runs above: the failed one, the one that wrote nothing and the finished one.
  for (const auto& e : fs::directory_iterator(fx.dir().path()))
    EXPECT_FALSE(is_atomic_temp_name(e.path().filename().string())) << e.path();
}

}  // namespace
}  // namespace zorv
