#include "shell/run_capture.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace zorv {
namespace {

TEST(RunCapture, MissingProgramGivesNone) {
  EXPECT_EQ(run_capture("zorv-no-such-program", {"x"}), std::nullopt);
  EXPECT_EQ(run_capture("/no/such/path", {"x"}), std::nullopt);
}

TEST(RunCapture, StandardErrorAndStatusAreDropped) {
  EXPECT_EQ(run_capture("sh", {"-c", "echo out; echo err >&2; exit 3"}), "out\n");
  EXPECT_EQ(run_capture("sh", {"-c", "echo only-err >&2; exit 1"}), "");
}

TEST(RunCapture, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(run_capture("printf", {"a\\377b\\300\\200c\\342\\202"}),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD"
            "c\xEF\xBF\xBD");
}

TEST(RunCapture, StandardInputIsEmpty) { EXPECT_EQ(run_capture("cat", {"-"}), ""); }

TEST(RunCapture, LargeOutputOnBothStreamsDoesNotStall) {
  // 4 MB on standard error, then 4 MB on standard output: a reader of one pipe only would block.
  const auto out = run_capture("sh", {"-c", "head -c 4000000 /dev/zero >&2; head -c 4000000 /dev/zero | tr '\\0' a"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), 4000000u);
}

TEST(RunCapture, NoDescriptorLeaksIntoTheChild) {
  const int fd = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(fd, 0);
  const auto out = run_capture("sh", {"-c", "ls /proc/self/fd"});
  ::close(fd);
  ASSERT_TRUE(out);
  // Only 0, 1, 2 and the descriptor ls opens for the listing itself.
  EXPECT_LE(nonempty_lines(*out).size(), 4u) << *out;
}

TEST(NonemptyLines, TrimsAndSkipsBlankLines) {
  EXPECT_EQ(nonempty_lines("  one \r\n\r\n\ttwo\n   \nthree"), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(nonempty_lines("").empty());
  EXPECT_TRUE(nonempty_lines("\n\r\n  ").empty());
}

}  // namespace
}  // namespace zorv
