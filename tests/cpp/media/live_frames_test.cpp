/*
 * Checks saving and discarding of live preview frames, which lie in the temp folder nested inside
 * the ComfyUI temp folder. A frame is named by filename and subfolder; saving copies it into the
 * output folder under a new name, and discarding deletes the original. The tests place frame files
 * by hand, call the commands through the harness and then look at both folders, since a refused or
 * failed call must leave no trace in either.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <tuple>

#include "core/text.hpp"
#include "core/files.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

Json frame(const std::string& filename, const std::string& subfolder = "") {
  return {{"filename", filename}, {"subfolder", subfolder}};
}

TEST(LiveFrames, SavedFramesAreTimeStampedCopiesInTheOutputFolder) {
  MediaFixture fx;
  const auto temp = fx.backend() / "ComfyUI" / "temp" / "temp";
  // The fixture's write takes a path relative to its temporary folder, hence the
  // lexically_relative here and in the tests below.
  fx.dir().write((temp / "live" / "f.webp").lexically_relative(fx.dir().path()), "webp-bytes");
  auto& h = fx.harness();
  auto first = h.call("save_live_frame", frame("f.webp", "live"));
  ASSERT_TRUE(first.ok()) << first.error();
  // The same frame is saved again at once: the two names must differ even in quick succession, or
  // the second copy would replace the first.
  auto second = h.call("save_live_frame", frame("f.webp", "live"));
  ASSERT_TRUE(second.ok());
  const std::string name = (*first)["filename"];
  // The subfolder is empty although the frame came from "live": copies go to the top of the output
  // folder.
  EXPECT_EQ(*first, (Json{{"filename", name}, {"subfolder", ""}, {"type", "output"}}));
  EXPECT_TRUE(name.starts_with("Zorv_Live_") && name.ends_with(".webp")) << name;
  EXPECT_NE((*second)["filename"], name);
  EXPECT_EQ(*read_file_bytes(fx.output() / name), "webp-bytes");
  EXPECT_TRUE(fs::exists(temp / "live" / "f.webp"));
}

TEST(LiveFrames, AFrameThatCannotBeWrittenWholeLeavesNothingBehind) {
  MediaFixture fx;
  const auto temp = fx.backend() / "ComfyUI" / "temp" / "temp";
  // 64 KiB against a limit of 4 KiB, so the copy fails after it has begun. The frame has to be
  // written before the limit drops, as the limit holds for the whole process.
  fx.dir().write((temp / "f.png").lexically_relative(fx.dir().path()), std::string(64 * 1024, 'p'));
  fs::create_directories(fx.output());
  // A file size limit fails the write part-way, as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit again, so
  // lowering that too would make the restore fail.
  const rlimit small{.rlim_cur = 4096, .rlim_max = old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
  // The old limit returns right after the call, before anything else writes a file.
  auto saved = fx.harness().call("save_live_frame", frame("f.png"));
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(saved.kind(), FailureKind::too_large);
  // Also rules out a hidden partial file, since is_empty counts those.
  EXPECT_TRUE(fs::is_empty(fx.output()));
}

TEST(LiveFrames, KeptFramesShowInTheLibrary) {
  MediaFixture fx(/*comfy=*/false);
  // Here the backend is the data folder, and this write gives it a "ComfyUI" folder. The test
  // never names the output folder; it checks that saving and listing agree on one.
  fx.dir().write((fx.backend() / "ComfyUI/temp/temp/f.png").lexically_relative(fx.dir().path()), "png");
  auto saved = fx.harness().call("save_live_frame", frame("f.png"));
  ASSERT_TRUE(saved.ok()) << saved.error();
  auto listed = fx.harness().call("library");
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]["name"], (*saved)["filename"]);
}

TEST(LiveFrames, OnlyImageFilesInsideTheTempFolderAreTouched) {
  MediaFixture fx;
  const auto temp = fx.backend() / "ComfyUI" / "temp" / "temp";
  const auto rel = [&](const char* name) { return (temp / name).lexically_relative(fx.dir().path()); };
  fx.dir().write(rel("UP.PNG"), "x");
  fx.dir().write(rel("noext"), "x");
  fx.dir().write(rel("a.gif"), "x");
  fx.dir().write(rel("../given.png"), "x");  // the folder the engine is given, not where it keeps frames
  fx.dir().mkdir(rel("folder.png"));
  // Four levels above the frames, exactly where "../../../../outside.png" leads. The file exists,
  // so a refusal cannot be a mere "not found".
  const auto outside = fx.dir().write("outside.png", "keep");
  fs::create_symlink(outside, temp / "link.png");
  auto& h = fx.harness();
  // The kinds separate three failures: a path that leaves the folder or is no regular file, an
  // extension that is not accepted (upper-case "PNG" included), and a valid name with no file
  // behind it.
  const std::tuple<Json, std::string, FailureKind> cases[] = {
      {frame("../../../../outside.png"), "Invalid preview frame", FailureKind::refused},
      {frame("../given.png"), "Invalid preview frame", FailureKind::refused},
      {frame(outside.string()), "Invalid preview frame", FailureKind::refused},
      {frame("outside.png", "../../../.."), "Invalid preview frame", FailureKind::refused},
      {frame("link.png"), "Invalid preview frame", FailureKind::refused},
      {frame("folder.png"), "Invalid preview frame", FailureKind::refused},
      {frame(""), "Invalid preview frame", FailureKind::refused},
      {frame("UP.PNG"), "Preview must be an image", FailureKind::unsupported},
      {frame("a.gif"), "Preview must be an image", FailureKind::unsupported},
      {frame("noext"), "Unknown frame format", FailureKind::unsupported},
      {frame("missing.png"), path_text(fx.backend() / "ComfyUI/temp/temp/missing.png") + " does not exist.",
       FailureKind::not_found},
  };
  for (const auto& [args, error, kind] : cases) {
    const auto saved = h.call("save_live_frame", args);
    EXPECT_EQ(saved.error(), error) << args.dump();
    EXPECT_EQ(saved.kind(), kind) << args.dump();
    // The extension failures are compared for saving only; in the other cases discarding must give
    // the same words.
    if (kind != FailureKind::unsupported) {
      EXPECT_EQ(h.call("discard_live_frame", args).error(), error) << args.dump();
    }
  }
  EXPECT_EQ(*read_file_bytes(outside), "keep");
  // Failed saves must not even create the output folder.
  EXPECT_FALSE(fs::exists(fx.output()));
}

TEST(LiveFrames, DiscardDeletesOnce) {
  MediaFixture fx;
  const auto file = fx.dir().write((fx.backend() / "ComfyUI/temp/temp/sub/f.png").lexically_relative(fx.dir().path()));
  auto& h = fx.harness();
  ASSERT_TRUE(h.call("discard_live_frame", frame("f.png", "sub")).ok());
  EXPECT_FALSE(fs::exists(file));
  // A second discard reports the missing file instead of passing as a success.
  EXPECT_EQ(h.call("discard_live_frame", frame("f.png", "sub")).kind(), FailureKind::not_found);
}

}  // namespace
}  // namespace zorv
