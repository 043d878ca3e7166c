/*
 * Checks the way from an error to the words a person reads. failure_sentence fits an item into a
 * kind's wording, fail wraps that sentence in a Failure, and platform::os_failure picks both kind
 * and item from an error number and a path. Most expectations are built by calling
 * failure_sentence again, so a change of wording shows up mainly in the table of plain English
 * sentences. The last test follows a Failure into a Result.
 */
#include "core/failure.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "core/failure_text.hpp"
#include "core/result.hpp"
#include "core/text.hpp"
#include "platform/os_failure.hpp"
#include "support/temp_dir.hpp"

namespace zorv {
namespace fs = std::filesystem;
namespace {

TEST(FailureSentences, EachKindHasANameAndASentenceWithAndWithoutItsItem) {
  // A second kind with the same name makes insert answer false. The set holds views, so the names
  // must outlive the loop.
  std::set<std::string_view> names;
  for (const FailureKind kind : failure_kinds()) {
    EXPECT_TRUE(names.insert(failure_kind_name(kind)).second) << failure_kind_name(kind);
    const std::string with = failure_sentence(kind, "/data/out");
    const std::string without = failure_sentence(kind, "");
    EXPECT_EQ(with.find("{}"), std::string::npos) << with;
    EXPECT_EQ(without.find("{}"), std::string::npos) << without;
    // Cancelled is the one kind excused from naming its item; the table below expects the bare
    // word for it.
    if (kind != FailureKind::cancelled) {
      EXPECT_NE(with.find("/data/out"), std::string::npos) << with;
    }
    const Failure f = fail(kind, "/data/out");
    EXPECT_EQ(f.text, with);
    EXPECT_TRUE(f.is(kind));
    EXPECT_EQ(f.item, "/data/out");
  }
  EXPECT_EQ(failure_kind_name(FailureKind::other), "other");
  EXPECT_EQ(failure_kind_name(FailureKind::not_found), "not_found");
}

TEST(FailureSentences, NamesTheItemInPlainEnglish) {
  const struct {
    FailureKind kind;
    std::string item, sentence;
  } cases[] = {
      {FailureKind::read_only, "/media/card", "The folder /media/card is read-only."},
      {FailureKind::no_space, "/media/card/a.png", "There is no space left on the disk that holds /media/card/a.png."},
      {FailureKind::not_found, "/home/u/out", "/home/u/out does not exist."},
      {FailureKind::name_too_long, "clip.mp4", "The name clip.mp4 is too long for this file system (255 bytes)."},
      {FailureKind::not_a_folder, "/home/u/notes.txt", "/home/u/notes.txt is not a folder."},
      {FailureKind::cancelled, "", "Cancelled"},
      {FailureKind::not_found,
       "\xFF"
       "bad",
       "\\xFFbad does not exist."},
  };
  // In the last row the byte 0xFF comes out as four readable characters, so an item is escaped on
  // its way into the sentence. The literal is split there because b, a and d are hex digits and
  // would be taken into the escape.
  for (const auto& c : cases) EXPECT_EQ(failure_sentence(c.kind, c.item), c.sentence);
}

TEST(ShownText, EscapesWhatCannotBeReadAndCutsTheMiddleOfALongText) {
  // 103 characters go in and 80 come out: 47, the ellipsis counted as one, then 29 and END.
  // Exactly 80 pass uncut, as the last row shows.
  const std::string long_name = std::string(100, 'a') + "END";
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain name.png", "plain name.png"},
      {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},
      {"a\xFF\xFE"
       "b",
       "a\\xFF\\xFEb"},
      {"two\nlines\t", "two\\x0Alines\\x09"},
      {"\xE2\x82", "\\xE2\\x82"},
      {long_name, std::string(47, 'a') + "\xE2\x80\xA6" + std::string(29, 'a') + "END"},
      {std::string(80, 'b'), std::string(80, 'b')},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_text(c.in), c.out);
}

// Each kind as the system really answers it, and the item the sentence names.
TEST(OsFailure, ARealErrorBecomesItsKindAboutThePartOfThePathItConcerns) {
  test::TempDir dir;
  const fs::path file = dir.write("notes.txt", "x");
  // A link may be made before its target exists. Once both stand they point at each other, so
  // opening a path through either fails with ELOOP.
  fs::create_symlink(dir / "loop_b", dir / "loop_a");
  fs::create_symlink(dir / "loop_a", dir / "loop_b");
  const std::string long_name(300, 'n');
  // Which part is named depends on the kind: the first missing folder rather than the whole path,
  // the file used as a folder, the overlong name without its folder, or the full path for a loop.
  const struct {
    fs::path target;
    FailureKind kind;
    fs::path item;
  } cases[] = {
      {dir / "missing" / "deeper" / "a.png", FailureKind::not_found, dir / "missing"},
      {dir / "absent.png", FailureKind::not_found, dir / "absent.png"},
      {file / "inside.png", FailureKind::not_a_folder, file},
      {dir / long_name, FailureKind::name_too_long, long_name},
      {dir / "loop_a" / "x", FailureKind::link_loop, dir / "loop_a" / "x"},
  };
  for (const auto& c : cases) {
    const int fd = ::open(c.target.c_str(), O_RDONLY);
    ASSERT_LT(fd, 0) << c.target;
    // Copied at once, because later calls may overwrite errno.
    const int error_number = errno;
    const Failure f = platform::os_failure(error_number, c.target);
    EXPECT_EQ(f.kind, c.kind) << c.target;
    EXPECT_EQ(f.item, c.item.native());
    EXPECT_EQ(f.text, failure_sentence(c.kind, c.item.native()));
    EXPECT_NE(f.detail.find("(os error " + std::to_string(error_number) + ")"), std::string::npos) << f.detail;
  }
}

TEST(OsFailure, KindsOfNumbersAndTheirEnglishDetail) {
  // Two numbers may share a kind, as ENOSPC and EDQUOT do; EIO has no kind of its own and lands on
  // other.
  const struct {
    int error_number;
    FailureKind kind;
  } cases[] = {
      {ENOENT, FailureKind::not_found},    {EEXIST, FailureKind::already_exists},
      {ENOSPC, FailureKind::no_space},     {EDQUOT, FailureKind::no_space},
      {EROFS, FailureKind::read_only},     {EACCES, FailureKind::permission},
      {ELOOP, FailureKind::link_loop},     {EISDIR, FailureKind::is_a_folder},
      {ETIMEDOUT, FailureKind::timed_out}, {ECONNREFUSED, FailureKind::refused},
      {EIO, FailureKind::other},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::os_failure_kind(c.error_number), c.kind) << c.error_number;
  // The log's wording stays English whatever the locale.
  EXPECT_EQ(platform::os_error_detail(ENOENT), "No such file or directory (os error 2)");
  // Without a path the item is empty. The error number belongs in detail and must not reach the
  // sentence.
  const Failure no_item = platform::os_failure(EIO);
  EXPECT_EQ(no_item.text, failure_sentence(FailureKind::other, ""));
  EXPECT_EQ(no_item.text.find("os error"), std::string::npos);
}

TEST(Result, CarriesTheWholeFailure) {
  const Result<int> r = fail(FailureKind::busy, "/dev/video0");
  EXPECT_EQ(r.kind(), FailureKind::busy);
  EXPECT_EQ(r.failure().item, "/dev/video0");
  // A third argument to fail replaces the kind's own sentence, and error() returns it.
  const Result<void> v = fail(FailureKind::refused, "", "Plain text.");
  EXPECT_EQ(v.kind(), FailureKind::refused);
  EXPECT_EQ(v.error(), "Plain text.");
}

}  // namespace
}  // namespace zorv
