/*
 * Exercises the commands that write, read and delete a render's sidecar, and the one that turns a
 * requested path into an output file. Each test builds its own MediaFixture, puts files in or
 * beside the output folder, and sends named commands with JSON arguments through the harness.
 * Answers are checked for value, failure kind or error text, and the disk is often inspected
 * directly as well, so a command that reports the right thing but touches the wrong file still
 * fails. The last test also depends on time: it needs a mark later than one file and earlier than
 * another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "core/text.hpp"
#include "core/files.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

// A render's recipe is written once: a later job that names the same render keeps it as it was.
TEST(Sidecars, RoundTripByteForByteAndAreNeverWrittenOver) {
  MediaFixture fx;
  fx.output_file("p/a.png");
  auto& h = fx.harness();
  // CRLF and bare LF, a tab, a raw accented letter beside its escaped form, and trailing spaces:
  // parsing and printing the JSON again would change some of these, so equality below shows the
  // text is kept verbatim.
  const std::string recipe = "{\r\n  \"prompt\": \"caf\xC3\xA9 \\u00e9\",\n\t\"seed\": 1 }  \n";
  ASSERT_TRUE(h.call("write_sidecar", {{"path", "p/a.png"}, {"json", recipe}}).ok());
  EXPECT_EQ(*read_file_bytes(fx.output() / "p/a.png.zorv.json"), recipe);
  EXPECT_EQ(*h.call("read_sidecar", {{"path", (fx.output() / "p/a.png").string()}}), recipe);
  const auto again = h.call("write_sidecar", {{"path", "p/a.png"}, {"json", "{}"}});
  EXPECT_EQ(again.kind(), FailureKind::already_exists);
  EXPECT_EQ(again.error(), (fx.output() / "p/a.png.zorv.json").string() + " already exists.");
  // Another spelling of the same path reaches the same sidecar, and the refused write has left its
  // content alone.
  EXPECT_EQ(*h.call("read_sidecar", {{"path", "./p//a.png"}}), recipe);
}

TEST(Sidecars, NeedAnExistingOutputInsideTheFolder) {
  MediaFixture fx;
  fx.output_file("a.png");
  // This file exists, so the refusal below comes from where it lies and not from its absence.
  const auto outside = fx.dir().write("b.png", "x");
  auto& h = fx.harness();
  EXPECT_EQ(h.call("write_sidecar", {{"path", "missing.png"}, {"json", "{}"}}).kind(), FailureKind::not_found);
  EXPECT_FALSE(fs::exists(fx.output() / "missing.png.zorv.json"));
  EXPECT_EQ(h.call("write_sidecar", {{"path", outside.string()}, {"json", "{}"}}).error(), "outside output folder");
  EXPECT_FALSE(fs::exists(outside.string() + ".zorv.json"));
  // Reading is more lenient than writing: each of these is a successful answer holding null, where
  // the write above fails for the missing and the outside picture.
  for (const auto& path : std::vector<std::string>{"a.png", "missing.png", outside.string(), ""})
    EXPECT_EQ(*h.call("read_sidecar", {{"path", path}}), nullptr) << path;
}

TEST(Sidecars, PlantedLinksNeverLeadOut) {
  MediaFixture fx;
  fx.output_file("a.png");
  const auto target = fx.dir().write("victim.txt", "untouched");
  // The link sits exactly where the sidecar of a.png belongs, and its target is readable, so
  // following it would show up as wrong text or a changed victim.
  fs::create_symlink(target, fx.output() / "a.png.zorv.json");
  auto& h = fx.harness();
  EXPECT_EQ(*h.call("read_sidecar", {{"path", "a.png"}}), nullptr);  // the outside file is not read
  // A link in the sidecar's place does not count as an existing recipe: the write succeeds and
  // puts a regular file there instead of writing through to the target.
  ASSERT_TRUE(h.call("write_sidecar", {{"path", "a.png"}, {"json", "new"}}).ok());
  EXPECT_EQ(*read_file_bytes(target), "untouched");
  EXPECT_FALSE(fs::is_symlink(fx.output() / "a.png.zorv.json"));
  EXPECT_EQ(*h.call("read_sidecar", {{"path", "a.png"}}), "new");
}

TEST(DeleteOutput, RemovesTheFileAndItsSidecarButNeverAFolder) {
  MediaFixture fx;
  const auto with = fx.output_file("with.png");
  fx.output_file("with.png.zorv.json", "{}");
  // Has no sidecar, so its deletion shows that a missing one is no failure.
  const auto without = fx.output_file("sub/without.mp4");
  auto& h = fx.harness();
  ASSERT_TRUE(h.call("delete_output", {{"path", "with.png"}}).ok());
  EXPECT_FALSE(fs::exists(with));
  EXPECT_FALSE(fs::exists(fx.output() / "with.png.zorv.json"));
  ASSERT_TRUE(h.call("delete_output", {{"path", "sub/without.mp4"}}).ok());
  EXPECT_FALSE(fs::exists(without));
  // The folder's one file was just deleted, and a plain filesystem remove would take an empty
  // folder, so the refusal has to come from a check of the file type.
  EXPECT_EQ(h.call("delete_output", {{"path", "sub"}}).kind(), FailureKind::is_a_folder);
  EXPECT_TRUE(fs::is_directory(fx.output() / "sub"));
  const auto outside = fx.dir().write("keep.png", "x");
  EXPECT_EQ(h.call("delete_output", {{"path", outside.string()}}).error(), "outside output folder");
  EXPECT_TRUE(fs::exists(outside));
}

TEST(OutputFile, AnswersOnlyRegularFilesThatResolveInsideTheFolder) {
  MediaFixture fx;
  fx.output_file("sub/a.png");
  const auto outside = fx.dir().write("secret.png", "x");
  // The name lies inside the output folder but resolves outside it, which is what decides the
  // answer.
  fs::create_symlink(outside, fx.output() / "link.png");
  auto& h = fx.harness();
  const std::string inside = (fx.output() / "sub/a.png").string();
  EXPECT_EQ(*h.call("output_file", {{"path", "sub/a.png"}}), inside);
  EXPECT_EQ(*h.call("output_file", {{"path", "sub/../sub/a.png"}}), inside);
  const std::pair<std::string, std::string> refused[] = {
      {"../../../secret.png", "outside output folder"},
      {outside.string(), "outside output folder"},
      {"link.png", "outside output folder"},
      {"sub", "not a regular file"},
      {"", "outside output folder"},
      {"missing.png", path_text(fx.output() / "missing.png") + " does not exist."},
  };
  for (const auto& [path, why] : refused) EXPECT_EQ(h.call("output_file", {{"path", path}}).error(), why) << path;
}

// A job's result is a file made after the job was sent, renamed into place as engines finish theirs;
// an earlier render an engine names instead is not the job's.
TEST(OutputFile, AJobsResultIsOnlyAFileMadeSinceItsMark) {
  MediaFixture fx;
  const auto earlier = fx.output_file("earlier.png");
  auto& h = fx.harness();
  struct stat made {};
  ASSERT_EQ(::stat(earlier.c_str(), &made), 0);
  // The disk stamps files by a coarse clock: the mark is taken once that clock has moved on.
  std::string mark;
  // Takes a fresh mark on each try and leaves the last one in place for the calls below. The two
  // parts are compared as whole numbers, seconds first: "100.5" reads as (100, 5), which is later
  // than (100, 4) but earlier than (101, 0). An equal time does not pass.
  const auto passed = [&] {
    mark = std::string(*h.call("output_mark"));
    long long seconds = 0;
    long nanos = 0;
    return std::sscanf(mark.c_str(), "%lld.%ld", &seconds, &nanos) == 2 &&
           std::pair(seconds, nanos) > std::pair<long long, long>(made.st_ctim.tv_sec, made.st_ctim.tv_nsec);
  };
  // Bounds the wait, so a clock that never passes the file's time fails the test instead of
  // hanging it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!passed()) ASSERT_LT(std::chrono::steady_clock::now(), limit);
  fx.output_file(".made.png.part");
  fs::rename(fx.output() / ".made.png.part", fx.output() / "made.png");
  EXPECT_EQ(*h.call("output_file", {{"path", "made.png"}, {"madeSince", mark}}), (fx.output() / "made.png").string());
  const auto named = h.call("output_file", {{"path", "earlier.png"}, {"madeSince", mark}});
  EXPECT_EQ(
      std::pair(named.kind(), named.error()),
      std::pair(FailureKind::already_exists, std::string("The engine named an earlier render as this job's result.")));
  EXPECT_EQ(*h.call("output_file", {{"path", "earlier.png"}}), earlier.string());  // without a mark, any file
  // The file itself would qualify, so this failure comes from the malformed mark, which is
  // rejected rather than treated as no mark.
  EXPECT_EQ(h.call("output_file", {{"path", "made.png"}, {"madeSince", "soon"}}).kind(), FailureKind::invalid_input);
}

}  // namespace
}  // namespace zorv
