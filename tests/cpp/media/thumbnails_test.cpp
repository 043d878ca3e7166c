#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>

#include "core/text.hpp"
#include "commands/dispatcher.hpp"
#include "media/thumbnails.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

TEST(Thumbnails, PicturesAndModelsAnswerThePathAsGiven) {
  MediaFixture fx;
  auto& h = fx.harness();
  for (const char* rel : {"a.png", "b.jpg", "c.webp", "sub/d.glb"}) {
    fx.output_file(rel);
    const std::string given = fx.output().string() + "/" + rel;
    EXPECT_EQ(*h.call("thumb", {{"path", given}}), given);
  }
  EXPECT_FALSE(fs::exists(fx.output() / ".zorvthumbs" / "a-0.jpg"));
}

TEST(Thumbnails, VideosGetOneCachedFrame) {
  MediaFixture fx;
  const auto clip = fx.output() / "sub" / "clip.mp4";
  test::make_clip(clip);
  test::set_mtime(clip, 1'700'000'123);
  auto& h = fx.harness();
  const auto expected = fx.output() / ".zorvthumbs" / "clip-1700000123.jpg";
  auto first = h.call("thumb", {{"path", "sub/clip.mp4"}});
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, expected.string());
  EXPECT_EQ(test::probe_field(expected, "v:0", "width"), "480");
  {
    // The cached answer starts no ffmpeg: with none to be found it still answers.
    test::ScopedEnv no_tools;
    no_tools.set("PATH", (fx.dir() / "empty").string());
    EXPECT_EQ(*h.call("thumb", {{"path", "sub/clip.mp4"}}), expected.string());
    // A rewritten source gets a new thumbnail under its new time; the old one stays.
    test::set_mtime(clip, 1'700'000'999);
    EXPECT_EQ(h.call("thumb", {{"path", "sub/clip.mp4"}}).error(), "ffmpeg failed");
  }
  EXPECT_EQ(*h.call("thumb", {{"path", "sub/clip.mp4"}}), (fx.output() / ".zorvthumbs/clip-1700000999.jpg").string());
  EXPECT_TRUE(fs::exists(expected));
}

TEST(Thumbnails, ShortClipsEmptyCacheFilesAndCapitalisedPicturesAreMade) {
  MediaFixture fx;
  test::make_clip(fx.output() / "short.mp4", {.seconds = 0.2, .audio = false});
  test::set_mtime(fx.output() / "short.mp4", 100);
  fx.output_file(".zorvthumbs/short-100.jpg", "");  // an empty file left by a failed run
  auto& h = fx.harness();
  auto thumb = h.call("thumb", {{"path", "short.mp4"}});
  ASSERT_TRUE(thumb.ok()) << thumb.error();
  EXPECT_GT(fs::file_size(std::string(*thumb)), 0u);
  // PNG in capitals is no pass-through type: it gets a JPEG like a video.
  ASSERT_EQ(
      std::system(("ffmpeg -v error -f lavfi -i color=red:s=32x32 -frames:v 1 -y " + (fx.output() / "BIG.PNG").string())
                      .c_str()),
      0);
  auto big = h.call("thumb", {{"path", "BIG.PNG"}});
  ASSERT_TRUE(big.ok()) << big.error();
  EXPECT_EQ(fs::path(std::string(*big)).parent_path().filename(), ".zorvthumbs");
}

TEST(Thumbnails, APictureTooLargeToShowWholeIsShownAsCardAndScreenCopies) {
  MediaFixture fx;
  auto& h = fx.harness();
  fs::create_directories(fx.output());
  const auto picture = [&](const std::string& name, const std::string& size, const std::string& codec = "") {
    const auto path = fx.output() / name;
    const std::string made =
        "ffmpeg -v error -y -f lavfi -i color=c=red:s=" + size + " -frames:v 1 " + codec + " " + path.string();
    EXPECT_EQ(std::system(made.c_str()), 0) << made;
    test::set_mtime(path, 100);
    return path.string();
  };
  // 18 million pixels, past the 16.8 million shown as they are, in each kind's own header.
  for (const auto& [name, codec] : {std::pair{"huge.png", ""},
                                    {"huge.jpg", ""},
                                    {"CAMERA.JPG", ""},
                                    {"lossy.webp", "-c:v libwebp"},
                                    {"lossless.webp", "-c:v libwebp -lossless 1"}}) {
    const auto path = picture(name, "6000x3000", codec);
    const std::string stem = fs::path(name).stem().string();
    const auto card = h.call("thumb", {{"path", path}});
    ASSERT_TRUE(card.ok()) << name << ": " << card.error();
    EXPECT_EQ(*card, (fx.output() / ".zorvthumbs" / (stem + "-100.jpg")).string());
    EXPECT_EQ(test::probe_field(std::string(*card), "v:0", "width"), "480") << name;
    const auto screen = h.call("screen_picture", {{"path", path}});
    ASSERT_TRUE(screen.ok()) << name << ": " << screen.error();
    EXPECT_EQ(*screen, (fx.output() / ".zorvthumbs" / (stem + "-100-screen.jpg")).string());
    EXPECT_EQ(test::probe_field(std::string(*screen), "v:0", "width"), "3840") << name;
    EXPECT_EQ(test::probe_field(std::string(*screen), "v:0", "height"), "1920") << name;
  }
  // A picture of a usual size, and a clip, are shown as themselves on the screen.
  const auto usual = picture("usual.png", "4096x4096");
  EXPECT_EQ(*h.call("thumb", {{"path", usual}}), usual);
  EXPECT_EQ(*h.call("screen_picture", {{"path", usual}}), usual);
  const auto photo = picture("PHOTO.JPG", "640x480");
  EXPECT_EQ(*h.call("screen_picture", {{"path", photo}}), photo);
  test::make_clip(fx.output() / "clip.mp4", {.seconds = 0.2, .audio = false});
  EXPECT_EQ(*h.call("screen_picture", {{"path", "clip.mp4"}}), "clip.mp4");
}

TEST(Thumbnails, UnreadableSourcesFailAndOutsideSourcesAreRefused) {
  MediaFixture fx;
  fx.output_file("broken.mp4", "not a video");
  const auto outside = fx.dir().write("x.mp4", "x");
  auto& h = fx.harness();
  const auto broken = h.call("thumb", {{"path", "broken.mp4"}});
  EXPECT_EQ(broken.error(), "ffmpeg failed");
  EXPECT_EQ(broken.kind(), FailureKind::unsupported);
  const auto refused = h.call("thumb", {{"path", outside.string()}});
  EXPECT_EQ(refused.error(), "outside output folder");
  EXPECT_EQ(refused.kind(), FailureKind::refused);
}

// A script in place of the enhancer pack's ffmpeg, which thumbnails prefer to the one on the path.
void put_enhancer_ffmpeg(const MediaFixture& fx, const std::string& script) {
  const auto file = fx.dir().write((fx.backend() / "ComfyUI/custom_nodes/ComfyUI-Lumo5-Enhancer/ffmpeg/bin/ffmpeg")
                                       .lexically_relative(fx.dir().path()),
                                   script);
  fs::permissions(file, fs::perms::owner_all);
}

// An ffmpeg that writes part of a frame and fails, as a full disk makes it do.
void put_failing_ffmpeg(const MediaFixture& fx) {
  put_enhancer_ffmpeg(
      fx,
      "#!/bin/sh\nfor last; do :; done\nprintf 'partial' > \"$last\"\necho 'No space left on device' >&2\nexit 1\n");
}

TEST(Thumbnails, AFailedRunLeavesNothingInTheCache) {
  MediaFixture fx;
  test::make_clip(fx.output() / "clip.mp4", {.seconds = 0.2, .audio = false});
  test::set_mtime(fx.output() / "clip.mp4", 100);
  put_failing_ffmpeg(fx);
  auto& h = fx.harness();
  EXPECT_EQ(h.call("thumb", {{"path", "clip.mp4"}}).error(), "ffmpeg failed");
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(fx.output() / ".zorvthumbs")) left.push_back(e.path());
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST(Thumbnails, AskedOnlyWhenMadeTheyRunNoFfmpeg) {
  MediaFixture fx;
  test::make_clip(fx.output() / "clip.mp4", {.seconds = 0.2, .audio = false});
  test::set_mtime(fx.output() / "clip.mp4", 100);
  fx.output_file("still.png", "png");
  const auto outside = fx.dir().write("x.mp4", "x");
  const auto ran = fx.dir().path() / "ffmpeg-ran";
  put_enhancer_ffmpeg(fx, "#!/bin/sh\ntouch '" + ran.string() + "'\nexit 1\n");
  auto& h = fx.harness();
  EXPECT_EQ(*h.call("thumb_made", {{"path", "clip.mp4"}}), "");
  EXPECT_EQ(*h.call("thumb_made", {{"path", "still.png"}}), "still.png");
  EXPECT_EQ(h.call("thumb_made", {{"path", outside.string()}}).kind(), FailureKind::refused);
  EXPECT_FALSE(fs::exists(ran));

  fs::remove_all(fx.backend() / "ComfyUI/custom_nodes/ComfyUI-Lumo5-Enhancer");
  const auto made = h.call("thumb", {{"path", "clip.mp4"}});
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(*h.call("thumb_made", {{"path", "clip.mp4"}}), *made);
}

TEST(Thumbnails, FifosAndLinksPlantedForTheCacheAreRefused) {
  MediaFixture fx;
  auto& h = fx.harness();
  // A FIFO named like a clip would hold ffmpeg (and every later call) for ever; one named like a
  // picture, the page's media server.
  fs::create_directories(fx.output());
  for (const char* name : {"clip.mp4", "still.png"}) {
    ASSERT_EQ(::mkfifo((fx.output() / name).c_str(), 0600), 0);
    EXPECT_EQ(h.call("thumb", {{"path", name}}).error(), "not a regular file") << name;
  }

  // A cache folder that is a link out of the output folder gets nothing written through it.
  test::make_clip(fx.output() / "real.mp4", {.seconds = 0.2, .audio = false});
  const auto elsewhere = fx.dir().mkdir("elsewhere");
  fs::remove_all(fx.output() / ".zorvthumbs");
  fs::create_directory_symlink(elsewhere, fx.output() / ".zorvthumbs");
  EXPECT_EQ(h.call("thumb", {{"path", "real.mp4"}}).error(), "outside output folder");
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// An ffmpeg that marks each source it starts on and holds until the test writes "release" (30 s at
// most), then makes the frame with the real one.
void put_held_ffmpeg(const MediaFixture& fx) {
  const std::string marks = fx.dir().path().string();
  // The input is the program's descriptor of the file; its real name tells the clips apart.
  put_enhancer_ffmpeg(fx, "#!/bin/sh\nfor a; do [ \"$prev\" = -i ] && src=$(readlink -f \"$a\"); prev=$a; done\n: > '" +
                              marks + "'/started-\"${src##*/}\"\nn=0\nwhile [ ! -e '" + marks +
                              "/release' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\nexec ffmpeg \"$@\"\n");
}

// A call answered on whatever thread it ends on; the test reads the answer once it has come.
struct PendingCall {
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Answer> answer = std::make_shared<Answer>(fail(FailureKind::other, "", ""));
};

PendingCall start_thumb(test::Harness& h, const std::string& path) {
  PendingCall pending;
  Call call;
  call.name = "thumb";
  call.payload = {{"path", path}};
  Responder responder([pending](const Answer& a) {
    *pending.answer = a;
    pending.done->store(true);
  });
  EXPECT_TRUE(invoke_handler(std::move(call), responder, h.state, h.app));
  return pending;
}

TEST(Thumbnails, FramesBeingMadeHoldUpNoOtherCall) {
  MediaFixture fx;
  for (const char* name : {"a.mp4", "b.mp4"}) {
    test::make_clip(fx.output() / name, {.seconds = 1, .audio = false});
    test::set_mtime(fx.output() / name, 100);
  }
  fx.output_file("still.png");
  put_held_ffmpeg(fx);
  auto& h = fx.harness();
  const PendingCall a = start_thumb(h, "a.mp4");
  const PendingCall b = start_thumb(h, "b.mp4");
  // Both clips' frames are being made at once,
  EXPECT_TRUE(test::eventually(
      [&] { return fs::exists(fx.dir() / "started-a.mp4") && fs::exists(fx.dir() / "started-b.mp4"); }));
  // and meanwhile the quick calls, synchronous ones and a picture's thumbnail, are answered.
  EXPECT_TRUE(h.call("paths").ok());
  const auto listed = h.call("library");
  EXPECT_EQ(listed ? listed->size() : 0u, 3u);
  EXPECT_EQ(*h.call("thumb", {{"path", "still.png"}}), "still.png");
  EXPECT_FALSE(a.done->load() || b.done->load());

  // Released in every case: the calls use the fixture, which must outlive them.
  fx.dir().write("release");
  ASSERT_TRUE(test::eventually([&] { return a.done->load() && b.done->load(); }));
  EXPECT_EQ(**a.answer, (fx.output() / ".zorvthumbs/a-100.jpg").string());
  EXPECT_EQ(**b.answer, (fx.output() / ".zorvthumbs/b-100.jpg").string());
}

TEST(ThumbnailName, UsesTheStemAndTheModificationSecond) {
  test::TempDir dir;
  const auto file = dir.write("a.b.mp4");
  test::set_mtime(file, 42);
  EXPECT_EQ(thumbnail_name(file), "a.b-42.jpg");
  test::set_mtime(dir.write(".hidden"), 7);
  EXPECT_EQ(thumbnail_name(dir / ".hidden"), ".hidden-7.jpg");
  EXPECT_EQ(thumbnail_name(dir / "missing.mov"), "missing-0.jpg");
}

}  // namespace
}  // namespace zorv
