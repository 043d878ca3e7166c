/*
 * Checks the text helpers against tables of input and expected output: lossy UTF-8 repair, the
 * reversible page form of file paths, and size figures. Trimming, failure wording and the
 * timestamp are checked with single values. The file tests use a temporary folder, where a missing
 * file, a badly encoded one and a whole replacement go through the real file system.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/files.hpp"
#include "core/timestamp.hpp"
#include "platform/os_failure.hpp"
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
    // Ties validity to repair: a row whose text comes back unchanged must count as valid, and a
    // changed one as invalid.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(Text, PagePathsAreUtf8AndMapBackToTheExactBytes) {
  const struct {
    std::string bytes, page;
  } cases[] = {
      {"", ""},
      {"caf\xC3\xA9 \\ \xEF\xBF\xBD.png", "caf\xC3\xA9 \\ \xEF\xBF\xBD.png"},  // UTF-8, a backslash, a real U+FFFD
      {"x\xFE.png", "x\uFDD0FE.png"},
      {"\xE2\x82", "\uFDD0E2\uFDD082"},              // a cut-off sequence: each byte
      {"\xC0\x80", "\uFDD0C0\uFDD080"},              // overlong
      {"\xED\xA0\x80", "\uFDD0ED\uFDD0A0\uFDD080"},  // a surrogate
      {"\uFDD0FE", "\uFDD0EF\uFDD0B7\uFDD090FE"},    // the mark itself is written as its bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_for_page(c.bytes), c.page) << c.bytes;
    EXPECT_TRUE(is_valid_utf8(c.page)) << c.bytes;
    EXPECT_EQ(path_from_page(c.page), c.bytes) << c.bytes;
  }
  // A mark without two hex digits after it (a text not made by path_for_page) is taken as it is.
  for (const std::string text : {"\uFDD0", "\uFDD0G1", "a\uFDD0F"}) EXPECT_EQ(path_from_page(text), text);
  // Lower-case digits are read too, though path_for_page writes capitals.
  EXPECT_EQ(path_from_page("x\uFDD0fe"), "x\xFE");
}

TEST(Text, FileErrorsReadAsTheirKindNamingTheFile) {
  EXPECT_EQ(platform::os_failure(ENOENT).text, "The file or folder does not exist.");
  test::TempDir dir;
  auto r = read_utf8_file(dir / "missing");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.kind(), FailureKind::not_found);
  EXPECT_EQ(r.error(), path_text(dir / "missing") + " does not exist.");
  dir.write("bad.txt", "ok\xff");
  const auto bad = read_utf8_file(dir / "bad.txt");
  EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(bad.kind(), FailureKind::invalid_input);
}

TEST(Text, TrimRemovesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  \t a b \r\n"), "a b");
  EXPECT_EQ(trim("\xC2\xA0x\xE3\x80\x80"), "x");  // no-break space, ideographic space
  EXPECT_EQ(trim("   "), "");
}

TEST(Files, AtomicWriteReplacesWholeAndKeepsMode) {
  test::TempDir dir;
  const auto p = dir.write("f.txt", "old");
  // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement with
  // default permissions would show.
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
  // 10^18 nanoseconds are 10^9 seconds, a point passed in 2001, so a present-day clock gives 19
  // digits or more.
  EXPECT_GE(t->size(), 19u);
  EXPECT_EQ(t->find_first_not_of("0123456789"), std::string::npos);
}

TEST(SizeTextsApart, TwoSizesThatDifferNeverShowTheSameFigure) {
  constexpr uint64_t kMiB = 1 << 20;
  // Precision grows until the two differ. 50 KiB over 4 MiB is 4.049 MiB, which one decimal would
  // show as 4, so both get two decimals. One byte over is still 4.00 with two, so both fall back
  // to bytes. Equal sizes stay in the short form.
  const struct {
    uint64_t size, limit;
    const char *shown_size, *shown_limit;
  } cases[] = {
      {300 * kMiB, 4 * kMiB, "300 MiB", "4 MiB"},  // apart already: as size_text shows them
      {1536, 1024, "1.5 KiB", "1 KiB"},
      {1000, 999, "1000 bytes", "999 bytes"},
      {4 * kMiB + 50 * 1024, 4 * kMiB, "4.05 MiB", "4.00 MiB"},
      {4 * kMiB + 1, 4 * kMiB, "4194305 bytes", "4194304 bytes"},  // one byte over
      {2 * kMiB, 2 * kMiB, "2 MiB", "2 MiB"},
  };
  for (const auto& c : cases) {
    const auto [size, limit] = size_texts_apart(c.size, c.limit);
    EXPECT_EQ(size, c.shown_size) << c.size;
    EXPECT_EQ(limit, c.shown_limit) << c.size;
  }
}

}  // namespace
}  // namespace zorv
