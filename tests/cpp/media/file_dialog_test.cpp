#include <gtest/gtest.h>

#include "media/file_dialog.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

using platform::FileFilter;

TEST(DialogFilters, MapThePageFilterTextToChooserFilters) {
  const std::pair<std::string, std::vector<FileFilter>> cases[] = {
      {"", {}},
      {"3D LUT|*.cube", {{"3D LUT", {"*.[cC][uU][bB][eE]"}}}},
      {"Video|*.mp4; *.MOV|All files|*.*", {{"Video", {"*.[mM][pP]4", "*.[mM][oO][vV]"}}, {"All files", {"*"}}}},
      {"Projects|*.zorvedit|Dangling label", {{"Projects", {"*.[zZ][oO][rR][vV][eE][dD][iI][tT]"}}}},
      {"Empty||Any|*", {{"Any", {"*"}}}},
      {"Quoted \"$x\";|*.a;;*.b", {{"Quoted \"$x\";", {"*.[aA]", "*.[bB]"}}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(dialog_filters(text), expected) << text;
}

TEST(DialogFilters, SingleQuotesAndControlCharactersAreRefused) {
  for (const auto& bad : std::vector<std::string>{std::string("\0", 1), "\n", "\r", "\t", "\x1B", "\x7F", "'", "\u2018",
                                                  "\u2019", "\u201A", "\u201B"}) {
    EXPECT_EQ(dialog_refusal("Video|*.mp4" + bad, ""), "Invalid dialog filter") << bad;
    EXPECT_EQ(dialog_refusal("Video|*.mp4", "cut" + bad + ".zorvedit"), "Invalid dialog filter") << bad;
  }
  EXPECT_EQ(dialog_refusal("Bob\u201Cs \"clips\"|*.mp4", "cut \"$;\u00B4`.mp4"), std::nullopt);
}

TEST(EditorPick, RefusesBeforeAnyDialogAndNeedsTheWindow) {
  test::Harness h;
  EXPECT_EQ(h.call("editor_pick", {{"save", false}, {"filter", "a|*.x"}, {"name", "line\nbreak"}}).error(),
            "Invalid dialog filter");
  // This test program never sets GTK up, as zorv-invoke does not: a clear answer, no crash.
  EXPECT_EQ(h.call("editor_pick", {{"save", true}, {"filter", "a|*.x"}, {"name", "x.zorvedit"}}).error(),
            "File dialogs need the program's window");
}

}  // namespace
}  // namespace zorv
