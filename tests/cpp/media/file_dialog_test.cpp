/*
 * Checks the text that passes from the page to the file dialog: dialog_filters turns the filter
 * into chooser patterns, and dialog_refusal gives a sentence when the filter or the suggested name
 * holds a character the dialog does not take. editor_pick applies that refusal before it asks for
 * a window, so both answers can be tested without a display.
 */
#include <gtest/gtest.h>

#include "media/file_dialog.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

using platform::FileFilter;

TEST(DialogFilters, MapThePageFilterTextToChooserFilters) {
  // The text alternates label and patterns, split at "|", with ";" between patterns. Each letter
  // becomes a pair of both cases, so ".MOV" and ".mov" match alike, while the 4 of mp4 stays.
  // "*.*" becomes "*", so names without a dot match too. A label with no pattern after it is
  // dropped.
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

TEST(DialogFilters, SingleQuotesAndControlCharactersAreRefusedSayingWhichTextHoldsThem) {
  const std::string quote_in_name = "The file dialog does not accept a single quote in the suggested file name.";
  const std::string control_in_filter =
      "The file dialog does not accept a control character (such as a line break) in its file filter.";
  for (const auto& quote : std::vector<std::string>{"'", "\u2018", "\u2019", "\u201A", "\u201B"}) {
    EXPECT_EQ(dialog_refusal("Video|*.mp4" + quote, ""),
              "The file dialog does not accept a single quote in its file filter.")
        << quote;
    EXPECT_EQ(dialog_refusal("Video|*.mp4", "cut" + quote + ".zorvedit"), quote_in_name) << quote;
  }
  // The NUL needs its length given; built from the bare literal the string would be empty and test
  // nothing.
  for (const auto& control : std::vector<std::string>{std::string("\0", 1), "\n", "\r", "\t", "\x1B", "\x7F"}) {
    EXPECT_EQ(dialog_refusal("Video|*.mp4" + control, ""), control_in_filter) << control;
    EXPECT_EQ(dialog_refusal("Video|*.mp4", "cut" + control + ".zorvedit"),
              "The file dialog does not accept a control character (such as a line break) in the suggested file name.")
        << control;
  }
  // The filter is named first when both hold one.
  EXPECT_EQ(dialog_refusal("a\n|*.x", "it's.x"), control_in_filter);
  // Double quotes, "$", ";", the acute accent and the backtick are all accepted; only single
  // quotes and control characters are refused.
  EXPECT_EQ(dialog_refusal("Bob\u201Cs \"clips\"|*.mp4", "cut \"$;\u00B4`.mp4"), std::nullopt);
}

TEST(EditorPick, RefusesBeforeAnyDialogAndNeedsTheWindow) {
  test::Harness h;
  // No window exists here either, so getting this sentence shows that the text is checked first.
  EXPECT_EQ(h.call("editor_pick", {{"save", false}, {"filter", "a|*.x"}, {"name", "line\nbreak"}}).error(),
            "The file dialog does not accept a control character (such as a line break) in the suggested file name.");
  // This test program never sets GTK up, as zorv-invoke does not: a clear answer, no crash.
  EXPECT_EQ(h.call("editor_pick", {{"save", true}, {"filter", "a|*.x"}, {"name", "x.zorvedit"}}).error(),
            "File dialogs need the program's window");
}

}  // namespace
}  // namespace zorv
