// Names that Linux allows and people use, each through the commands that take or make file names:
// the name is the file's, exactly, and whatever the program derives from it still fits.
#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/name_fit.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

// Three-byte characters up to `bytes` (a whole number of them).
std::string kanji(size_t bytes) {
  std::string text;
  while (text.size() + 3 <= bytes) text += "\xE5\xBD\xB1";
  return text;
}

struct Name {
  const char* what;
  std::string stem;  // the file is <stem>.mp4
};

const std::vector<Name>& names() {
  static const std::vector<Name> all = {
      {"a backslash", "shots\\keep"},
      {"upper case", "Clip"},
      {"lower case", "clip"},
      {"NFD", "Cafe\xCC\x81"},
      {"emoji with joiners and a flag",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB team \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
      {"right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
      {"a dash first", "-y"},
      {"a newline", "two\nlines"},
      {"punctuation", "it's \"q\" 50% a:b,c;[d]=e"},
      {"255 bytes of 3-byte characters", kanji(kNameMax - 6) + "ab"},  // with ".mp4": 255
  };
  return all;
}

class AwkwardNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // One clip made, copied under every name: the names are what is tested.
    const auto source = fx.dir() / "source.mp4";
    test::make_clip(source, {.seconds = 0.6});
    // The folder a backslash would have meant on another system, holding a file of that name.
    fs::copy_file(source, fx.output_file("shots/keep.mp4"), fs::copy_options::overwrite_existing);
    for (const auto& n : names()) fs::copy_file(source, fx.output() / (n.stem + ".mp4"));
  }

  MediaFixture fx;
};

TEST_F(AwkwardNames, AreListedProbedAndThumbnailedAsTheyAre) {
  auto& h = fx.harness();
  const auto listed = h.call("library");
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::vector<std::string> top;
  for (const auto& e : *listed)
    if (e["subfolder"] == "") top.push_back(e["name"]);
  for (const auto& n : names()) {
    const std::string name = n.stem + ".mp4";
    EXPECT_NE(std::find(top.begin(), top.end(), name), top.end()) << n.what;
    const auto probed = h.call("editor_probe", {{"path", (fx.output() / name).string()}});
    EXPECT_TRUE(probed.ok()) << n.what << ": " << probed.error();
    const auto thumb = h.call("thumb", {{"path", name}});
    ASSERT_TRUE(thumb.ok()) << n.what << ": " << thumb.error();
    const fs::path made{std::string(*thumb)};
    EXPECT_GT(fs::file_size(made), 0u) << n.what;
    EXPECT_LE(made.filename().native().size(), kNameMax) << n.what;
  }
}

TEST_F(AwkwardNames, KeepRecipesBesideThemOrSayTheNameIsTooLong) {
  auto& h = fx.harness();
  for (const auto& n : names()) {
    const std::string name = n.stem + ".mp4";
    const auto written = h.call("write_sidecar", {{"path", name}, {"json", n.what}});
    if (name.size() + std::string(".zorv.json").size() > kNameMax) {
      EXPECT_EQ(written.error(), "The name " + name + " is too long to keep a recipe beside it.") << n.what;
      EXPECT_EQ(*h.call("read_sidecar", {{"path", name}}), nullptr) << n.what;
      continue;
    }
    ASSERT_TRUE(written.ok()) << n.what << ": " << written.error();
    EXPECT_EQ(*read_file_bytes(fx.output() / (name + ".zorv.json")), n.what);
    EXPECT_EQ(*h.call("read_sidecar", {{"path", name}}), n.what);
  }
  // The folder's file has no recipe: the one written was its namesake's.
  EXPECT_EQ(*h.call("read_sidecar", {{"path", "shots/keep.mp4"}}), nullptr);
}

TEST_F(AwkwardNames, DeleteRemovesTheNamedFileAlone) {
  auto& h = fx.harness();
  const auto& all = names();
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string name = all[i].stem + ".mp4";
    ASSERT_TRUE(h.call("delete_output", {{"path", name}}).ok()) << all[i].what;
    EXPECT_FALSE(fs::exists(fx.output() / name)) << all[i].what;
    for (size_t j = i + 1; j < all.size(); ++j)
      EXPECT_TRUE(fs::exists(fx.output() / (all[j].stem + ".mp4"))) << all[i].what << " took " << all[j].what;
    EXPECT_TRUE(fs::exists(fx.output() / "shots/keep.mp4")) << all[i].what;
  }
  EXPECT_EQ(h.call("delete_output", {{"path", "Clip.mp4"}}).kind(), FailureKind::not_found);
}

TEST_F(AwkwardNames, ExportsAndJoinsAreNamedAfterThemAndFit) {
  auto& h = fx.harness();
  for (const auto& n : names()) {
    const std::string name = n.stem + ".mp4";
    const auto exported = h.call(
        "export_video",
        {{"path", (fx.output() / name).string()}, {"codec", "h264"}, {"fps", 0}, {"height", 0}, {"quality", "35"}});
    ASSERT_TRUE(exported.ok()) << n.what << ": " << exported.error();
    const fs::path file{std::string(*exported)};
    EXPECT_EQ(file.parent_path(), fx.output() / "exports") << n.what;
    const std::string leaf = file.filename().native();
    EXPECT_LE(leaf.size(), kNameMax) << n.what;
    EXPECT_TRUE(leaf.ends_with(".mp4")) << n.what;
    // Shortened, if at all, between characters: the start of the name, then the settings and stamp.
    const size_t settings = leaf.rfind("_h264_");
    ASSERT_NE(settings, std::string::npos) << leaf;
    EXPECT_TRUE(n.stem.starts_with(leaf.substr(0, settings))) << n.what << ": " << leaf;
    EXPECT_TRUE(fs::file_size(file) > 0) << n.what;

    const auto joined =
        h.call("concat_videos", {{"paths", Json::array({(fx.output() / name).string()})}, {"name", n.stem}});
    ASSERT_TRUE(joined.ok()) << n.what << ": " << joined.error();
    const std::string film = fs::path(std::string(*joined)).filename().native();
    EXPECT_LE(film.size(), kNameMax) << n.what;
    EXPECT_TRUE(fs::file_size(std::string(*joined)) > 0) << n.what;
  }
}

TEST_F(AwkwardNames, JoinNamesKeepEveryScriptInOneSpelling) {
  auto& h = fx.harness();
  const std::pair<std::string, std::string> cases[] = {
      {"Cafe\xCC\x81", "Caf\xC3\xA9_"},  // NFD given, NFC kept
      {"shots\\keep", "shots\\keep_"},
      {"a/b", "a_b_"},
      {"two\nlines", "two_lines_"},
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB_"},
  };
  for (const auto& [given, start] : cases) {
    const auto joined =
        h.call("concat_videos", {{"paths", Json::array({(fx.output() / "clip.mp4").string()})}, {"name", given}});
    ASSERT_TRUE(joined.ok()) << given << ": " << joined.error();
    const fs::path film{std::string(*joined)};
    EXPECT_EQ(film.parent_path(), fx.output() / "storyboards") << given;
    EXPECT_TRUE(film.filename().native().starts_with(start)) << given << ": " << film;
  }
}

TEST_F(AwkwardNames, ProjectsSaveAndOpenUnderThem) {
  auto& h = fx.harness();
  const auto folder = fx.dir().mkdir("projects");
  for (const auto& n : names()) {
    // The project's own extension takes the room the long name's ".mp4" had, and more.
    const std::string stem = n.stem.size() + 9 > kNameMax ? kanji(kNameMax - 9) : n.stem;
    const std::string path = (folder / (stem + ".zorvedit")).string();
    const std::string text = std::string("{\"name\":\"") + n.what + "\"}";
    const auto saved = h.call("editor_write_text", {{"path", path}, {"text", text}});
    ASSERT_TRUE(saved.ok()) << n.what << ": " << saved.error();
    EXPECT_EQ(*h.call("editor_read_text", {{"path", path}}), text) << n.what;
  }
  // Nothing else is left in the folder: every temporary name was made, and renamed away.
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator())), names().size());
}

}  // namespace
}  // namespace zorv
