// Names that are not UTF-8 (a Latin-1 name from an old archive) beside the names they would read as
// with U+FFFD: each is listed as a text of its own, and every command given that text acts on exactly
// that file.
#include <gtest/gtest.h>

#include <set>

#include "core/files.hpp"
#include "core/text.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

// The disk's bytes and the page's text are kept side by side: commands are given page, and files
// are checked through rel. The two are equal only where the name is valid UTF-8 without U+FDD0.
struct Name {
  const char* what;
  std::string rel;   // below the output folder, as the disk has it
  std::string page;  // as the listing gives it to the page
};

// Pictures and clips, each set alike once bad bytes read as U+FFFD; and a real U+FDD0, the page's own
// mark, which must not read as a byte.
const std::vector<Name>& names() {
  // A bad byte becomes U+FDD0 and two upper-case hex digits, so byte FE gives U+FDD0 then FE. A
  // real U+FDD0 is the bytes EF B7 90 and is written as three such marks; left as it is, the
  // fourth name would read back as the first. Order matters: a test below takes the Latin-1 clip
  // by its index, 6.
  static const std::vector<Name> all = {
      {"byte FE", "x\xFE.png", "x\uFDD0FE.png"},
      {"byte FF", "x\xFF.png", "x\uFDD0FF.png"},
      {"a real U+FFFD", "x\uFFFD.png", "x\uFFFD.png"},
      {"a real U+FDD0 and hex", "x\uFDD0FE.png", "x\uFDD0EF\uFDD0B7\uFDD090FE.png"},
      {"Latin-1 folder and name", "caf\xE9/r\xE9sum\xE9.png", "caf\uFDD0E9/r\uFDD0E9sum\uFDD0E9.png"},
      {"its look-alike", "caf\uFFFD/r\uFFFDsum\uFFFD.png", "caf\uFFFD/r\uFFFDsum\uFFFD.png"},
      {"Latin-1 clip", "clip\xE9.mp4", "clip\uFDD0E9.mp4"},
      {"a cut-off sequence", "clip\xC3.mp4", "clip\uFDD0C3.mp4"},
      {"the clips' look-alike", "clip\uFFFD.mp4", "clip\uFFFD.mp4"},
  };
  return all;
}

bool is_clip(const Name& n) { return n.rel.ends_with(".mp4"); }

// googletest builds a new fixture for each test, so files deleted or added by one test are not
// seen by the next.
class ByteNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto source = fx.dir() / "source.mp4";
    test::make_clip(source, {.seconds = 0.6});
    for (const auto& n : names()) {
      const fs::path file = fx.output() / n.rel;
      // Two of the names lie in a subfolder, which has to exist before the file is written.
      fs::create_directories(file.parent_path());
      if (is_clip(n)) {
        fs::copy_file(source, file);
      } else {
        // A picture holds just its label, not image data; its thumbnail is expected to be the file
        // itself, so no frame has to be read from it.
        ASSERT_TRUE(write_file_bytes(file, n.what));
      }
    }
  }

  // The folder's own path is turned into page text too, so the whole string is in one form and can
  // be mapped back in one go.
  std::string page_path(const Name& n) const { return path_for_page(fx.output().native()) + "/" + n.page; }

  // Paths are relative and in the disk's own bytes, recipes included. Folders are left out, so a
  // folder emptied by a delete makes no difference.
  std::set<std::string> files_left() const {
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(fx.output()))
      if (e.is_regular_file()) left.insert(e.path().lexically_relative(fx.output()).native());
    return left;
  }

  MediaFixture fx;
};

TEST_F(ByteNames, ListTheirOwnTextsAndThePathsMapBackToTheBytes) {
  const auto listed = fx.harness().call("library");
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::set<std::string> shown;
  for (const auto& e : *listed) {
    const std::string sub = e["subfolder"], name = e["name"];
    // Joined to the form of Name::page, which has the subfolder in front for the two names that
    // have one.
    shown.insert(sub.empty() ? name : sub + "/" + name);
  }
  std::set<std::string> expected;
  for (const auto& n : names()) {
    expected.insert(n.page);
    EXPECT_EQ(path_from_page(n.page), n.rel) << n.what;
    EXPECT_TRUE(is_valid_utf8(n.page)) << n.what;
  }
  EXPECT_EQ(shown, expected);
  // A sentence about a file the page named shows its bytes as "\xNN".
  const std::string gone = (fx.output() / "gone\xFE.png").native();
  const std::pair<const char*, std::string> missing[] = {
      {"delete_output", shown_text(gone) + " does not exist."},
      {"thumb", shown_text(gone) + " does not exist."},
      {"editor_probe", "File not found: " + shown_text(gone)},
  };
  for (const auto& [command, sentence] : missing) {
    const auto answer = fx.harness().call(command, {{"path", path_for_page(gone)}});
    EXPECT_EQ(answer.kind(), FailureKind::not_found) << command;
    EXPECT_EQ(answer.error(), sentence) << command;
    // The expected sentences are built with shown_text, so this checks the spelled-out backslash,
    // x and FE without relying on it.
    EXPECT_NE(answer.error().find("gone\\xFE.png"), std::string::npos) << command;
  }
}

TEST_F(ByteNames, ThumbnailsAndProbesReachTheirOwnFile) {
  auto& h = fx.harness();
  std::set<std::string> made;
  for (const auto& n : names()) {
    const auto thumb = h.call("thumb", {{"path", page_path(n)}});
    ASSERT_TRUE(thumb.ok()) << n.what << ": " << thumb.error();
    if (!is_clip(n)) {
      EXPECT_EQ(*thumb, page_path(n)) << n.what;  // a picture is its own thumbnail
      continue;
    }
    // The answer is page text; the file system needs the bytes it stands for.
    const fs::path frame{path_from_page(std::string(*thumb))};
    EXPECT_GT(fs::file_size(frame), 0u) << n.what;
    EXPECT_TRUE(frame.filename().native().starts_with(fs::path(n.rel).stem().native())) << n.what << ": " << frame;
    made.insert(frame.native());
    const auto probed = h.call("editor_probe", {{"path", page_path(n)}});
    EXPECT_TRUE(probed.ok()) << n.what << ": " << probed.error();
  }
  // Three clips must give three different frames. Two clips sharing one thumbnail file would leave
  // the set at 2.
  EXPECT_EQ(made.size(), 3u);
}

TEST_F(ByteNames, RecipesStayWithTheirOwnFile) {
  auto& h = fx.harness();
  for (const auto& n : names()) {
    // All recipes are written before the second loop reads them back, so two names sharing one
    // recipe file would show up as the later label under the earlier name.
    const auto written = h.call("write_sidecar", {{"path", n.page}, {"json", n.what}});
    ASSERT_TRUE(written.ok()) << n.what << ": " << written.error();
    EXPECT_EQ(*read_file_bytes(fx.output() / (n.rel + ".zorv.json")), n.what);
  }
  for (const auto& n : names()) EXPECT_EQ(*h.call("read_sidecar", {{"path", n.page}}), n.what) << n.what;
}

TEST_F(ByteNames, DeleteRemovesExactlyTheOneFile) {
  auto& h = fx.harness();
  auto left = files_left();
  for (const auto& n : names()) {
    ASSERT_TRUE(h.call("write_sidecar", {{"path", n.page}, {"json", "{}"}}).ok()) << n.what;
    left.insert(n.rel + ".zorv.json");
  }
  for (const auto& n : names()) {
    const auto deleted = h.call("delete_output", {{"path", page_path(n)}});
    ASSERT_TRUE(deleted.ok()) << n.what << ": " << deleted.error();
    // A delete takes the file's recipe with it. Comparing the whole set then catches a file left
    // behind as well as a look-alike taken by mistake.
    left.erase(n.rel);
    left.erase(n.rel + ".zorv.json");
    EXPECT_EQ(files_left(), left) << n.what;
    // Look-alikes may still be there, yet the same text must now find nothing: with byte FE gone,
    // it must not fall through to byte FF.
    EXPECT_EQ(h.call("delete_output", {{"path", page_path(n)}}).kind(), FailureKind::not_found) << n.what;
  }
}

TEST_F(ByteNames, ExportsAndJoinsTakeTheirOwnClip) {
  auto& h = fx.harness();
  std::vector<std::string> clips;
  for (const auto& n : names()) {
    if (!is_clip(n)) continue;
    clips.push_back(page_path(n));
    const auto exported = h.call(
        "export_video", {{"path", page_path(n)}, {"codec", "h264"}, {"fps", 0}, {"height", 0}, {"quality", "35"}});
    ASSERT_TRUE(exported.ok()) << n.what << ": " << exported.error();
    const fs::path file{path_from_page(std::string(*exported))};
    EXPECT_GT(fs::file_size(file), 0u) << n.what;
    EXPECT_TRUE(file.filename().native().starts_with(fs::path(n.rel).stem().native())) << n.what << ": " << file;
  }
  // The film's name is page text as well, standing for r, byte E9 and el.
  const auto joined = h.call("concat_videos", {{"paths", clips}, {"name", "r\uFDD0E9el"}});
  ASSERT_TRUE(joined.ok()) << joined.error();
  const fs::path film{path_from_page(std::string(*joined))};
  EXPECT_GT(fs::file_size(film), 0u);
  // Three clips of 0.6 seconds make 1.8. With one missing it would be about 1.2, well outside the
  // tolerance of 0.2.
  EXPECT_NEAR(test::probe_duration(film), 1.8, 0.2);
}

// A project holds its media by the page's text; saved, opened again and exported, it reaches the clip.
TEST_F(ByteNames, AProjectsMediaKeepTheirFile) {
  auto& h = fx.harness();
  const Name& clip = names()[6];
  const std::string project = (fx.dir() / "r\uFDD0E9el.zorvedit").native();
  const std::string text = Json{{"assets", Json::array({Json{{"path", page_path(clip)}}})}}.dump();
  ASSERT_TRUE(h.call("editor_write_text", {{"path", project}, {"text", text}}).ok());
  // The literal is split because a hex escape takes every hex digit that follows; unsplit, the e
  // of el would become part of it.
  EXPECT_TRUE(fs::exists(fx.dir() / "r\xE9"
                                    "el.zorvedit"));
  const auto read = h.call("editor_read_text", {{"path", project}});
  ASSERT_TRUE(read.ok()) << read.error();
  const std::string media = Json::parse(std::string(*read))["assets"][0]["path"];
  EXPECT_EQ(media, page_path(clip));
  ASSERT_TRUE(h.call("editor_probe", {{"path", media}}).ok());
  const std::string out = path_for_page((fx.dir() / "out\xE9.mp4").native());
  // Both media and out sit inside the argument list as page text, so the marks have to be turned
  // into bytes there too for the clip to be found and the output to get its name.
  const auto exported = h.call(
      "editor_export",
      {{"filter", "[0:v]scale=32:32[vout]"},
       {"args", {"-y", "-v", "error", "-i", media, "-/filter_complex", "@FILTER@", "-map", "[vout]", "-t", "0.5", out}},
       {"seconds", 0.5},
       {"codec", "h264"},
       {"quality", "19"},
       {"cpu", true}});
  ASSERT_TRUE(exported.ok()) << exported.error();
  EXPECT_EQ(std::string(*exported), out);
  // Looked up by the real bytes; the width of 32 comes from the scale filter, so the given graph
  // was applied.
  EXPECT_EQ(test::probe_field(fx.dir() / "out\xE9.mp4", "v:0", "width"), "32");
}

}  // namespace
}  // namespace zorv
