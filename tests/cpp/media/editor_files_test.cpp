#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/text.hpp"
#include "core/files.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(EditorFiles, ProjectsRoundTripByteForByte) {
  test::TempDir dir;
  test::Harness h;
  const std::string text = "{\r\n  \"tracks\": [\"caf\xC3\xA9\"]\t \n}\n\n  ";
  for (const char* name : {"p.zorvedit", "P.ZORVEDIT", "q.ZorvEdit"}) {
    const auto path = (dir / name).string();
    ASSERT_TRUE(h.call("editor_write_text", {{"path", path}, {"text", text}}).ok()) << name;
    EXPECT_EQ(*read_file_bytes(path), text);
    EXPECT_EQ(*h.call("editor_read_text", {{"path", path}}), text);
  }
  ASSERT_TRUE(h.call("editor_write_text", {{"path", (dir / "p.zorvedit").string()}, {"text", ""}}).ok());
  EXPECT_EQ(*read_file_bytes(dir / "p.zorvedit"), "");
  // The save replaces the file whole through a new file: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(EditorFiles, OnlyProjectsAreWrittenAndProjectsOrLutsRead) {
  test::TempDir dir;
  test::Harness h;
  const auto lut = dir.write("look.CUBE", "LUT_3D_SIZE 2\n");
  dir.write("p.zorvedit.bak", "old");
  EXPECT_EQ(*h.call("editor_read_text", {{"path", lut.string()}}), "LUT_3D_SIZE 2\n");
  for (const char* name : {"p.zorvedit.bak", "p", "p.json", "zorvedit"}) {
    const auto path = (dir / name).string();
    EXPECT_EQ(h.call("editor_read_text", {{"path", path}}).error(), "Not an Zorv editor project") << name;
    EXPECT_EQ(h.call("editor_write_text", {{"path", path}, {"text", "x"}}).error(), "Project files end in .zorvedit");
  }
  EXPECT_EQ(h.call("editor_write_text", {{"path", lut.string()}, {"text", "x"}}).error(),
            "Project files end in .zorvedit");
  EXPECT_EQ(*read_file_bytes(dir / "p.zorvedit.bak"), "old");
  EXPECT_FALSE(fs::exists(dir / "p"));
}

// What is read is the file a link leads to, so its kind is that file's: a link named like a project
// reads no other file.
TEST(EditorFiles, ALinkIsReadOnlyWhenItLeadsToAFileOfItsKind) {
  test::TempDir dir;
  test::Harness h;
  dir.write("secret.txt", "not for the page");
  dir.write("real.zorvedit", "{}");
  dir.write("look.cube", "LUT_3D_SIZE 2\n");
  const struct {
    const char* link;
    const char* target;
    std::optional<std::string> read;  // none: refused as no project
  } cases[] = {
      {"to-secret.zorvedit", "secret.txt", std::nullopt}, {"to-secret.cube", "secret.txt", std::nullopt},
      {"to-lut.zorvedit", "look.cube", std::nullopt},     {"to-project.zorvedit", "real.zorvedit", "{}"},
      {"to-lut.cube", "look.cube", "LUT_3D_SIZE 2\n"},
  };
  for (const auto& c : cases) {
    fs::create_symlink(dir / c.target, dir / c.link);
    const auto answer = h.call("editor_read_text", {{"path", (dir / c.link).string()}});
    if (c.read) {
      EXPECT_EQ(answer.ok() ? std::string(*answer) : answer.error(), *c.read) << c.link;
    } else {
      EXPECT_EQ(answer.error(), "Not an Zorv editor project") << c.link;
    }
  }
}

TEST(EditorFiles, FailuresAnswerTheSystemText) {
  test::TempDir dir;
  test::Harness h;
  EXPECT_EQ(h.call("editor_write_text", {{"path", (dir / "none/p.zorvedit").string()}, {"text", "x"}}).kind(),
            FailureKind::not_found);
  EXPECT_FALSE(fs::exists(dir / "none"));
  EXPECT_EQ(h.call("editor_read_text", {{"path", (dir / "missing.zorvedit").string()}}).kind(), FailureKind::not_found);
  const auto bad = dir.write("bad.zorvedit", "\xC3\x28");
  EXPECT_EQ(h.call("editor_read_text", {{"path", bad.string()}}).error(), "stream did not contain valid UTF-8");
}

TEST(EditorProbe, AnswersFfprobesDocumentAndAllowsOnlyWhatReadAsMedia) {
  test::TempDir dir;
  test::Harness h;
  const auto clip = dir / "clip.mp4";
  test::make_clip(clip);
  auto doc = h.call("editor_probe", {{"path", clip.string()}});
  ASSERT_TRUE(doc.ok()) << doc.error();
  const std::string text = *doc;
  EXPECT_TRUE(text.ends_with("}\n"));
  const auto parsed = Json::parse(text);
  EXPECT_EQ(parsed["streams"][0]["codec_type"], "video");
  EXPECT_EQ(parsed["streams"][0]["width"], 64);
  EXPECT_EQ(parsed["format"]["duration"], "1.000000");
  EXPECT_EQ(h.app.allowed_files(), std::vector<fs::path>{fs::canonical(clip)});
  // A link is probed and allowed as the file it leads to, never as its name.
  fs::create_symlink(clip, dir / "link.mp4");
  ASSERT_TRUE(h.call("editor_probe", {{"path", (dir / "link.mp4").string()}}).ok());
  EXPECT_EQ(h.app.allowed_files().back(), fs::canonical(clip));
  // ffprobe answers "{ }" for a text file, and reads subtitles as a stream of their own: neither is
  // media, and neither is let into the page's scope.
  const auto text_file = dir.write("clip.xyz", "hello\n");
  const auto subtitles = dir.write("words.srt", "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
  for (const auto& refused : {text_file, subtitles})
    EXPECT_EQ(h.call("editor_probe", {{"path", refused.string()}}).error(), "ffprobe could not read this file")
        << refused;
  EXPECT_EQ(h.call("editor_probe", {{"path", dir.path().string()}}).error(), "File not found: " + dir.path().string());
  EXPECT_EQ(h.call("editor_probe", {{"path", "/no/such.mp4"}}).error(), "File not found: /no/such.mp4");
  EXPECT_EQ(h.app.allowed_files().size(), 2u);
}

TEST(EditorProbe, APictureStreamThatDecodesToNothingIsNoReading) {
  test::TempDir dir;
  test::Harness h;
  // Read as a PNG stream by its name, yet no frame comes out of it; a real still and a video pass.
  const auto text_png = dir.write("text.png", "hello this is text\n");
  EXPECT_EQ(h.call("editor_probe", {{"path", text_png.string()}}).error(), "ffprobe could not read this file");
  const auto clip = dir / "clip.mp4";
  test::make_clip(clip);
  const auto still = dir / "still.png";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=red:s=32x32 -frames:v 1 " + still.string()).c_str()),
            0);
  for (const auto& good : {clip, still}) EXPECT_TRUE(h.call("editor_probe", {{"path", good.string()}}).ok()) << good;
}

TEST(EditorProbe, ACutMadeByStreamCopyIsReadAndAnAnimatedWebpIsSaidToBeBeyondThisSystem) {
  test::TempDir dir;
  test::Harness h;
  // One key frame at the start: the cut's edit list drops its first 62 frames, as a phone's trim does.
  const auto whole = dir / "whole.mp4";
  const auto cut = dir / "cut.mp4";
  const auto ffmpeg = [](const std::string& args) { return std::system(("ffmpeg -v error -y " + args).c_str()); };
  ASSERT_EQ(ffmpeg("-f lavfi -i testsrc2=s=160x120:r=25:d=4 -c:v libx264 -g 250 " + whole.string()), 0);
  ASSERT_EQ(ffmpeg("-ss 2.5 -i " + whole.string() + " -c copy " + cut.string()), 0);
  const auto read = h.call("editor_probe", {{"path", cut.string()}});
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(Json::parse(std::string(*read))["streams"][0]["width"], 160);
  // The file is sound; only the decoder here lacks animations.
  const auto animation = dir / "moving.webp";
  ASSERT_EQ(ffmpeg("-f lavfi -i testsrc2=s=64x48:r=5:d=1 -c:v libwebp_anim -loop 0 " + animation.string()), 0);
  const auto refused = h.call("editor_probe", {{"path", animation.string()}});
  EXPECT_EQ(refused.error(), "this kind of file (an animated WebP) cannot be decoded here");
  EXPECT_EQ(refused.kind(), FailureKind::unsupported);
  const auto still = dir / "still.webp";
  ASSERT_EQ(ffmpeg("-f lavfi -i color=c=red:s=32x32 -frames:v 1 -c:v libwebp " + still.string()), 0);
  EXPECT_TRUE(h.call("editor_probe", {{"path", still.string()}}).ok());
}

TEST(EditorProbe, AnUnchangedFileIsAnsweredAsReadAndAChangedOneIsReadAgain) {
  test::TempDir dir;
  test::Harness h;
  const auto clip = dir / "clip.mp4";
  test::make_clip(clip);
  const auto first = h.call("editor_probe", {{"path", clip.string()}});
  ASSERT_TRUE(first.ok()) << first.error();
  test::ScopedEnv env;
  env.set("PATH", (dir / "empty").string())
      .set("ZORV_DATA", (dir / "data").string())
      .set("ZORV_BACKEND", (dir / "none").string());
  // Without ffprobe now: the file as it was read is still media, and allowed once more.
  EXPECT_EQ(*h.call("editor_probe", {{"path", clip.string()}}), *first);
  EXPECT_EQ(h.app.allowed_files().size(), 2u);
  // Written in place since, it is read again, and ffprobe is not there to read it.
  const auto text = *read_file_bytes(clip);
  ASSERT_TRUE(write_file_bytes(clip, text).ok());
  EXPECT_EQ(h.call("editor_probe", {{"path", clip.string()}}).error(), "ffprobe could not read this file");
}

TEST(EditorProbe, WithoutFfprobeTheFileIsNotAllowed) {
  test::TempDir dir;
  test::Harness h;
  const auto file = dir.write("x.mp4", "x");
  test::ScopedEnv env;
  env.set("PATH", (dir / "empty").string())
      .set("ZORV_DATA", (dir / "data").string())
      .set("ZORV_BACKEND", (dir / "none").string());
  EXPECT_EQ(h.call("editor_probe", {{"path", file.string()}}).error(), "ffprobe could not read this file");
  EXPECT_TRUE(h.app.allowed_files().empty());
}

}  // namespace
}  // namespace zorv
