#include "core/name_fit.hpp"

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/unicode_text.hpp"
#include "support/temp_dir.hpp"

namespace zorv {
namespace fs = std::filesystem;
namespace {

std::string repeated(std::string_view unit, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(GraphemePrefix, CutsOnlyBetweenCharactersAsPeopleSeeThem) {
  const std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 18 bytes
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";                                            // 8 bytes
  const std::string accented = "e\xCC\x81";                                                               // NFD é
  const struct {
    std::string text;
    size_t max, kept;
  } cases[] = {
      {"abcdef", 4, 4},
      {"abc", 10, 3},
      {repeated("\xE5\xBD\xB1", 5), 8, 6},  // never inside a 3-byte character
      {"a" + family + "b", 18, 1},          // a joined emoji is one character
      {"a" + family + "b", 19, 19},
      {flag + flag, 12, 8},            // a flag is two code points, one character
      {"Caf" + accented + "s", 4, 3},  // the accent stays with its letter
      {"Caf" + accented + "s", 6, 6},
      {"ab\xFF\xFE"
       "cd",
       3, 3},  // bytes that are not UTF-8 are characters of their own
      {"\xFF\xE5\xBD\xB1", 3, 1},
      {"", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(grapheme_prefix(c.text, c.max), c.kept) << c.text << " in " << c.max;
}

TEST(NfcText, ComposesAndLeavesOtherBytesAlone) {
  EXPECT_EQ(nfc_text("Cafe\xCC\x81"), "Caf\xC3\xA9");
  EXPECT_EQ(nfc_text("A\xCC\x8A"
                     "ngstro\xCC\x88m"),
            "\xC3\x85ngstr\xC3\xB6m");
  EXPECT_EQ(nfc_text("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(nfc_text("e\xCC\x81\xFF"), "e\xCC\x81\xFF");  // not UTF-8: unchanged
}

TEST(FittedName, ShortensTheNameAndKeepsTheTailWhole) {
  const std::string long_name = repeated("\xE5\xBD\xB1", 85);  // 255 bytes
  const std::string tail = "_h264_1765432100123456789.mp4";
  const std::string fitted = fitted_name(long_name, tail);
  EXPECT_LE(fitted.size(), kNameMax);
  EXPECT_GT(fitted.size(), kNameMax - 3);
  EXPECT_TRUE(fitted.ends_with(tail));
  EXPECT_TRUE(long_name.starts_with(fitted.substr(0, fitted.size() - tail.size())));
  EXPECT_EQ(fitted_name("film", tail), "film" + tail);
}

TEST(FittedName, LeavesBidirectionalControlsOut) {
  // U+202E, U+2067 ... U+2069 around Arabic letters, U+200F, U+061C; a lone 0xE2 byte stays.
  EXPECT_EQ(fitted_name("Holiday\xE2\x80\xAEgpj.exe", ".mp4"), "Holidaygpj.exe.mp4");
  EXPECT_EQ(fitted_name("\xE2\x81\xA7\xD8\xB9\xD9\x8A\xD8\xAF\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C", "_1.mp4"),
            "\xD8\xB9\xD9\x8A\xD8\xAF_1.mp4");
  EXPECT_EQ(fitted_name("a\xE2\x80", ".mp4"), "a\xE2\x80.mp4");
}

TEST(AtomicTempNames, FitBesideANameAtTheLimit) {
  test::TempDir dir;
  const std::string at_limit = repeated("\xE5\xBD\xB1", 83) + "ab.mp4";
  ASSERT_EQ(at_limit.size(), kNameMax);
  const auto temp = create_temp_beside(dir / at_limit);
  ASSERT_TRUE(temp.ok()) << temp.error();
  EXPECT_LE(temp->filename().native().size(), kNameMax);
  EXPECT_TRUE(temp->filename().native().ends_with(".mp4"));
  EXPECT_TRUE(is_atomic_temp_name(temp->filename().native())) << *temp;
  ASSERT_TRUE(write_file_atomic(dir / at_limit, "whole").ok());
  EXPECT_EQ(*read_file_bytes(dir / at_limit), "whole");
  // An extension that leaves no room is not kept: the temporary name still fits.
  const std::string long_extension = "a." + repeated("x", 250);
  const auto plain = create_temp_beside(dir / long_extension);
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_TRUE(is_atomic_temp_name(plain->filename().native())) << *plain;
}

}  // namespace
}  // namespace zorv
