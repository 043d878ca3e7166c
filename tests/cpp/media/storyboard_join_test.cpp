#include <gtest/gtest.h>

#include <regex>

#include "media/storyboard_join.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

TEST(ClipInfo, FallsBackWhereTheProbeGivesNothingUsable) {
  const std::tuple<std::string, std::string, std::string, uint32_t, uint32_t, bool> cases[] = {
      {"64,48,25/1\n", "1\n", "25/1", 64, 48, true},
      {"1920,1080,30000/1001", "", "30000/1001", 1920, 1080, false},
      {"63,47,0/0", "  \n", "24", 62, 46, false},  // odd sizes lose a line; "0/0" is no rate
      {"", "", "24", 1280, 720, false},
      {"640", "", "24", 640, 720, false},
      {"x,480,", "", "24", 1280, 480, false},
      {"1,1,25/0", "", "24", 1280, 720, false},
  };
  for (const auto& [video, audio, fps, width, height, has_audio] : cases) {
    const auto info = parse_clip_info(video, audio);
    EXPECT_EQ(info.fps, fps) << video;
    EXPECT_EQ(info.width, width) << video;
    EXPECT_EQ(info.height, height) << video;
    EXPECT_EQ(info.has_audio, has_audio) << video;
  }
}

TEST(StoryboardName, KeepsEveryScriptAndReplacesOnlyWhatANameCannotHold) {
  const std::pair<std::string, std::string> cases[] = {
      {"My film 2", "My film 2"},
      {"caf\xC3\xA9-\xE5\xBD\xB1/\\.", "caf\xC3\xA9-\xE5\xBD\xB1_\\."},
      {"Cafe\xCC\x81", "Caf\xC3\xA9"},  // NFD in, NFC out
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 'a' \"b\" %:,;[]=", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 'a' \"b\" %:,;[]="},
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},  // joiners and a flag
      {std::string("a\0b\nc\x7F"
                   "d\xC2\x85"
                   "e",
                   10),
       "a_b_c_d_e"},
      {"-x", "-x"},
      {"\xFF", "_"},
      {"", "storyboard"},
      {"  ", "  "},
  };
  for (const auto& [name, filtered] : cases) EXPECT_EQ(filter_storyboard_name(name), filtered) << name;
}

TEST(ConcatList, QuotesApostrophesAndKeepsBackslashes) {
  EXPECT_EQ(concat_list_line("/home/o'brien/a\\b/shot_000.mp4"), "file '/home/o'\\''brien/a\\b/shot_000.mp4'\n");
  EXPECT_EQ(concat_list_line("/s/shot_001.mp4", "1.000000"), "file '/s/shot_001.mp4'\noutpoint 1.000000\n");
}

TEST(StoryboardJoin, ClipsOfAnySizeRateAndSoundJoinIntoTheFirstClipsFrame) {
  MediaFixture fx;
  const auto dir = fx.dir().mkdir("clips o'brien\\x");
  test::make_clip(dir / "a.mp4", {.width = 64, .height = 48, .seconds = 1, .fps = 25});
  test::make_clip(dir / "b.mp4", {.width = 96, .height = 96, .seconds = 1, .fps = 30, .audio = false});
  test::make_clip(dir / "c.mkv", {.width = 63, .height = 47, .seconds = 0.5, .fps = 24, .codec = "ffv1"});
  auto joined = fx.harness().call(
      "concat_videos", {{"paths", {(dir / "a.mp4").string(), (dir / "b.mp4").string(), (dir / "c.mkv").string()}},
                        {"name", "My film 2"}});
  ASSERT_TRUE(joined.ok()) << joined.error();
  const fs::path out = std::string(*joined);
  EXPECT_EQ(out.parent_path(), fx.output() / "storyboards");
  EXPECT_TRUE(std::regex_match(out.filename().string(), std::regex("My film 2_[0-9]+\\.mp4"))) << out;
  EXPECT_EQ(test::probe_field(out, "v:0", "width"), "64");
  EXPECT_EQ(test::probe_field(out, "v:0", "height"), "48");
  // Every shot was made at the first clip's 25 frames a second: 25 + 25 + 13 frames.
  EXPECT_EQ(test::probe_field(out, "v:0", "nb_frames"), "63");
  // ...and the film keeps that rate: no shot's sound, a little longer than its picture, leaves a gap.
  EXPECT_EQ(test::probe_field(out, "v:0", "r_frame_rate"), "25/1");
  EXPECT_EQ(test::probe_field(out, "a:0", "sample_rate"), "48000");
  EXPECT_NEAR(test::probe_duration(out), 2.5, 0.15);
  // Only the result stays: the work folder is gone, and the Library never listed it.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

TEST(StoryboardJoin, AnOddFirstClipSetsAnEvenFrame) {
  MediaFixture fx;
  const auto clip = fx.dir() / "odd.mkv";
  test::make_clip(clip, {.width = 63, .height = 47, .seconds = 0.5, .codec = "ffv1"});
  auto joined = fx.harness().call("concat_videos", {{"paths", {clip.string()}}, {"name", ""}});
  ASSERT_TRUE(joined.ok()) << joined.error();
  EXPECT_TRUE(fs::path(std::string(*joined)).filename().string().starts_with("storyboard_"));
  EXPECT_EQ(test::probe_field(std::string(*joined), "v:0", "width"), "62");
}

// A shot that fails (a broken clip, or a full disk part-way) or a join that fails: the work folder
// and its shots go, and nothing is left under the result's name.
TEST(StoryboardJoin, AFailureIsNamedAndLeavesNothingBehind) {
  MediaFixture fx;
  auto& h = fx.harness();
  EXPECT_EQ(h.call("concat_videos", {{"paths", Json::array()}, {"name", "x"}}).error(), "no shots");
  const auto good = fx.dir() / "good.mp4";
  test::make_clip(good, {.seconds = 0.4});
  const auto broken = fx.dir().write("broken.mp4", "not a video");
  // A shot gone from the disk is said in the studio's words, naming the first part of its path that is missing.
  const auto missing =
      h.call("concat_videos", {{"paths", {good.string(), (fx.dir() / "gone/a.mp4").string()}}, {"name", "x"}});
  EXPECT_EQ(std::pair(missing.kind(), missing.error()),
            std::pair(FailureKind::not_found, (fx.dir() / "gone").string() + " does not exist."));
  auto joined = h.call("concat_videos", {{"paths", {good.string(), good.string(), broken.string()}}, {"name", "x"}});
  ASSERT_FALSE(joined.ok());
  EXPECT_TRUE(joined.error().starts_with("shot 3: ")) << joined.error();
  EXPECT_LE(joined.error().size(), std::string("shot 3: ").size() + 240);
  EXPECT_TRUE(fs::is_empty(fx.output() / "storyboards"));

  // A stand-in ffmpeg that writes what it is asked to until the disk is "full" at the named file (a
  // file named by a descriptor of the program's is known by where it is).
  fx.fake_ffmpeg(R"(for last; do :; done
[ "$last" = - ] && exit 0
echo partial > "$last"
file=$(readlink -f "$last")
[ -n "$KILLED_AT" ] && case "$file" in *"$KILLED_AT"*) kill -9 $$;; esac
case "$file" in *"$FULL_AT"*) echo "No space left on device" >&2; exit 1;; esac
)");
  test::ScopedEnv env;
  for (const char* full_at : {"shot_001", "zorv-tmp"}) {
    env.set("FULL_AT", full_at);
    joined = h.call("concat_videos", {{"paths", {good.string(), good.string()}}, {"name", "x"}});
    EXPECT_EQ(joined.error(),
              std::string(full_at == std::string("shot_001") ? "shot 2: " : "join: ") + "No space left on device\n");
    EXPECT_TRUE(fs::is_empty(fx.output() / "storyboards")) << full_at;
  }
  env.set("FULL_AT", "no such file").set("KILLED_AT", "shot_001");
  joined = h.call("concat_videos", {{"paths", {good.string(), good.string()}}, {"name", "x"}});
  EXPECT_EQ(joined.error(), "shot 2: ffmpeg stopped before it finished (killed)");
  EXPECT_TRUE(fs::is_empty(fx.output() / "storyboards"));
  EXPECT_EQ(*h.call("library"), Json::array());
  EXPECT_TRUE(fs::is_empty(fx.dir() / "data" / "unfinished"));
}

}  // namespace
}  // namespace zorv
