#include "core/text.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/files.hpp"
#include "core/timestamp.hpp"
#include "support/temp_dir.hpp"

namespace zorv {
namespace fs = std::filesystem;
namespace {

TEST(Text, LossyUtf8ReplacesEachBrokenSequenceOnce) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated 3-byte sequence: one replacement
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(Text, OsErrorWording) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  test::TempDir dir;
  auto r = read_utf8_file(dir / "missing");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  dir.write("bad.txt", "ok\xff");
  EXPECT_EQ(read_utf8_file(dir / "bad.txt").error(), "stream did not contain valid UTF-8");
}

TEST(Text, TrimRemovesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  \t a b \r\n"), "a b");
  EXPECT_EQ(trim("\xC2\xA0x\xE3\x80\x80"), "x");  // no-break space, ideographic space
  EXPECT_EQ(trim("   "), "");
}

TEST(Files, AtomicWriteReplacesWholeAndKeepsMode) {
  test::TempDir dir;
  const auto p = dir.write("f.txt", "old");
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_file_atomic(p, "new content"));
  EXPECT_EQ(*read_file_bytes(p), "new content");
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // No temporary file is left beside it.
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++n;
  EXPECT_EQ(n, 1u);
  EXPECT_FALSE(write_file_atomic(dir / "no/such/dir/f", "x"));
}

TEST(Timestamp, NanosecondsInDecimal) {
  const auto t = nanos_since_epoch_text();
  ASSERT_TRUE(t);
  EXPECT_GE(t->size(), 19u);
  EXPECT_EQ(t->find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
}  // namespace zorv
