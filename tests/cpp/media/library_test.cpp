/*
 * Runs the "library" and "sound_files" commands against real files, links and FIFOs in a temporary
 * output folder and checks which entries come back, in what order and with what sizes and times.
 * Each test lays out files through the fixture, calls a command on its harness and compares the
 * JSON answer, often by way of two helpers that turn entries into relative paths. Where order
 * matters the tests set modification times themselves, because files written in one run could
 * otherwise share a second. The failure cases check the exact wording, so a changed message has to
 * be changed here too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "media_fixture.hpp"
#include "support/link_diamonds.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

// Keeps the answer's order, for tests about sorting. An entry with subfolder "takes" and name
// "k.wav" becomes "takes/k.wav"; one with an empty subfolder is just its name, without a leading
// slash.
std::vector<std::string> listed_order(const Json& answer) {
  std::vector<std::string> paths;
  for (const auto& e : answer) {
    const std::string sub = e["subfolder"];
    paths.push_back(sub.empty() ? std::string(e["name"]) : sub + "/" + std::string(e["name"]));
  }
  return paths;
}

// For tests where order is irrelevant. A set also swallows duplicates, so a file listed twice goes
// unnoticed here; tests about double listing compare the answer's size as well.
std::set<std::string> listed_paths(const Json& answer) {
  const auto order = listed_order(answer);
  return {order.begin(), order.end()};
}

TEST(OutputFolder, ALinkWhoseTargetWentAwayIsToldInWords) {
  MediaFixture fx;
  const auto elsewhere = fx.dir().mkdir("other-disk/renders");
  // Must come before the first output_file call, which would create a real folder under this name.
  fs::create_directory_symlink(elsewhere, fx.output());
  auto& h = fx.harness();
  fx.output_file("a.mp4");
  // Shows that a link is accepted as output folder while its target exists, so the later errors
  // come from the lost target alone.
  ASSERT_EQ(h.call("library")->size(), 1u);
  fs::remove_all(elsewhere);
  const std::string said = "The output folder " + fx.output().string() + " is missing (it is a link to " +
                           elsewhere.string() + ", which no longer exists).";
  // A real input outside the output folder, so the export and the join cannot fail over a missing
  // source instead.
  const auto clip = fx.dir().write("clip.mp4", "x");
  const std::pair<std::string, Json> calls[] = {
      {"library", Json::object()},
      {"open_output_folder", Json::object()},
      {"export_video", {{"path", clip.string()}, {"codec", "h264"}, {"fps", 0}, {"height", 0}, {"quality", "30"}}},
      {"concat_videos", {{"paths", Json::array({clip.string()})}, {"name", "film"}}},
      {"thumb", {{"path", "a.mp4"}}},
      {"delete_output", {{"path", "a.mp4"}}},
  };
  for (const auto& [command, args] : calls) EXPECT_EQ(h.call(command, args).error(), said) << command;
  // Nothing was made in the link's place.
  EXPECT_TRUE(fs::is_symlink(fx.output()));
  // Creating folders along the link's path could have brought the target back, so its absence is
  // checked too.
  EXPECT_FALSE(fs::exists(elsewhere));
}

TEST(Library, ListsMediaByExtensionInAnyCaseAndSkipsCachesAndHiddenFiles) {
  MediaFixture fx;
  // Near misses are included on purpose: files in hidden folders are listed although hidden files
  // are not, and ".tmp_12ab" is listed while the ".tmp_" folder under "storyboards" below is
  // skipped, so that prefix alone does not hide a folder.
  const std::set<std::string> listed = {"a.mp4",
                                        "b.mov",
                                        "c.png",
                                        "d.jpg",
                                        "e.webm",
                                        "f.webp",
                                        "g.glb",
                                        "IMG_0001.MOV",
                                        "PHOTO.JPG",
                                        "x.jpeg",
                                        "y.Gif",
                                        "clip.M4V",
                                        "projects/p1/h.png",
                                        ".hidden-folder/i.png",
                                        ".tmpish/j.png",
                                        ".tmp_12ab/k.png"};
  for (const auto& rel : listed) fx.output_file(rel);
  // "x.jpg.txt" shows that only the last extension counts, and "sub/.zorvthumbs" that the cache
  // folder is skipped at depth, not just at the top.
  for (const char* rel : {"x.wav", "x.mkv", "x.jpg.txt", "noext", ".hidden.png", ".zorvthumbs/a-1.jpg", ".tmp/shot.mp4",
                          "storyboards/.tmp_1734567890123/shot_000.mp4", "sub/.zorvthumbs/t.jpg"})
    fx.output_file(rel);
  auto answer = fx.harness().call("library");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(listed_paths(*answer), listed);
}

TEST(Library, SoundFilesAreAudioAndVideoInAnyCaseNewestFirstAndStayOutOfTheLibrary) {
  MediaFixture fx;
  // Each file is one second newer than the one before it, so newest first is the reverse of this
  // list: "a.wav" gets 1700000000 and "takes/k.wav" 1700000010.
  long long second = 1'700'000'000;
  for (const char* rel : {"a.wav",
                          "B.MP3",
                          "c.flac",
                          "d.ogg",
                          "e.m4a",
                          "f.aac",
                          "g.mp4",
                          "h.MOV",
                          "i.mkv",
                          "j.webm",
                          "takes/k.wav",
                          "p.png",
                          "q.jpg",
                          "r.glb",
                          "s.webp",
                          "t.wav.txt",
                          "noext",
                          ".hidden.wav",
                          ".zorvthumbs/u.wav",
                          ".tmp/v.wav"})
    test::set_mtime(fx.output_file(rel), second++);
  const auto sounds = fx.harness().call("sound_files");
  ASSERT_TRUE(sounds.ok()) << sounds.error();
  EXPECT_EQ(listed_order(*sounds), (std::vector<std::string>{"takes/k.wav", "j.webm", "i.mkv", "h.MOV", "g.mp4",
                                                             "f.aac", "e.m4a", "d.ogg", "c.flac", "B.MP3", "a.wav"}));
  // The oldest file comes last. The whole entry is compared, so an added or renamed field fails
  // here; the size is 1 because output_file writes "x" by default.
  EXPECT_EQ(sounds->back(), (Json{{"name", "a.wav"}, {"subfolder", ""}, {"modified", 1'700'000'000}, {"size", 1}}));
  const auto library = fx.harness().call("library");
  ASSERT_TRUE(library.ok()) << library.error();
  // The two lists overlap without either containing the other: mp4, mov and webm are in both,
  // while mkv counts as a sound source only.
  EXPECT_EQ(listed_paths(*library),
            (std::set<std::string>{"g.mp4", "h.MOV", "j.webm", "p.png", "q.jpg", "r.glb", "s.webp"}));
}

TEST(Library, AnswersTheTwoHundredNewestWithSizesAndTimes) {
  MediaFixture fx;
  for (int i = 0; i < 250; ++i) {
    // Content length and time both follow the index, so an entry's size tells which file it
    // describes.
    const auto file = fx.output_file("batch/f" + std::to_string(i) + ".png", std::string(i, 'x'));
    test::set_mtime(file, 1'700'000'000 + i);
  }
  const auto old = fx.output_file("old.png");
  test::set_mtime(old, -86400);  // before 1970
  auto answer = fx.harness().call("library");
  ASSERT_TRUE(answer.ok());
  ASSERT_EQ(answer->size(), 200u);
  EXPECT_EQ((*answer)[0],
            (Json{{"name", "f249.png"}, {"subfolder", "batch"}, {"modified", 1'700'000'249}, {"size", 249}}));
  // Index 0 is f249, so index 199 is f50 (249 - 199); f0 to f49 and "old.png" fall beyond the cut.
  EXPECT_EQ((*answer)[199]["name"], "f50.png");
  fs::remove_all(fx.output() / "batch");
  // These get times 1000 to 1199, still later than "old.png", which makes 201 files for 200
  // places.
  for (int i = 0; i < 200; ++i) test::set_mtime(fx.output_file("n" + std::to_string(i) + ".png"), 1'000 + i);
  answer = fx.harness().call("library");
  ASSERT_EQ(answer->size(), 200u);  // exactly 200 newer files push the old one out
  EXPECT_EQ(answer->back()["name"], "n0.png");
  fs::remove(fx.output() / "n0.png");
  answer = fx.harness().call("library");
  // With n0 gone exactly 200 files remain and the old one fits again. Its time before 1970 is
  // reported as 0, not as a negative number.
  EXPECT_EQ(answer->back(), (Json{{"name", "old.png"}, {"subfolder", ""}, {"modified", 0}, {"size", 1}}));
}

TEST(Library, SameSecondKeepsWalkOrderAndLinkLoopsEnd) {
  MediaFixture fx;
  for (const char* rel : {"a.png", "b.png", "c.png"}) test::set_mtime(fx.output_file(rel), 5000);
  fs::create_directory_symlink(fx.output(), fx.output() / "loop");
  fs::create_directory_symlink(fx.output() / "..", fx.output() / "up");
  auto answer = fx.harness().call("library");
  ASSERT_TRUE(answer.ok());
  std::vector<std::string> walk_order;
  // Directory order is unspecified and need not be alphabetical, so the expected order is read
  // from the folder itself. The extension test leaves out the two links.
  for (auto it = fs::directory_iterator(fx.output()); it != fs::directory_iterator(); ++it)
    if (it->path().extension() == ".png") walk_order.push_back(it->path().filename());
  std::vector<std::string> names;
  // Entries reached through a link would carry a subfolder and be left out here; the size check
  // below catches those.
  for (const auto& e : *answer)
    if (e["subfolder"] == "") names.push_back(e["name"]);
  EXPECT_EQ(names, walk_order);
  // Neither link leads back into a folder that is already being walked.
  EXPECT_EQ(answer->size(), 3u);
}

TEST(Library, ListsRegularFilesOnlyAndNeverLeavesTheFolderThroughALink) {
  MediaFixture fx;
  fx.output_file("shots/a.png");
  fx.dir().write("elsewhere/secret.png", "x");
  fx.dir().write("elsewhere/deep/clip.mp4", "x");
  // The FIFOs and the link to /dev/null have media extensions, so the name alone would let them
  // in; the file type has to be checked as well.
  ASSERT_EQ(::mkfifo((fx.output() / "fifo.png").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((fx.output() / "shots" / "pipe.mp4").c_str(), 0644), 0);
  // Following this link would walk the whole file system.
  fs::create_directory_symlink("/", fx.output() / "root");
  fs::create_directory_symlink(fx.dir() / "elsewhere", fx.output() / "away");
  fs::create_symlink(fx.dir() / "elsewhere" / "secret.png", fx.output() / "secret.png");
  fs::create_symlink("/dev/null", fx.output() / "null.mp4");
  fs::create_directory_symlink(fx.output() / "shots", fx.output() / "again");  // inside: followed once
  // A link to a file inside the folder is listed under its own name, in addition to the file it
  // points to.
  fs::create_symlink(fx.output() / "shots" / "a.png", fx.output() / "alias.png");
  auto answer = fx.harness().call("library");
  ASSERT_TRUE(answer.ok()) << answer.error();
  const auto paths = listed_paths(*answer);
  // "shots" and "again" are one real folder, entered only under the name the walk meets first.
  // Directory order decides which, so either answer is right, but not both together.
  EXPECT_TRUE(paths == std::set<std::string>({"shots/a.png", "alias.png"}) ||
              paths == std::set<std::string>({"again/a.png", "alias.png"}))
      << answer->dump();
  // Nothing reached through the outward links, nothing that is not a regular file.
  for (const auto& e : *answer) EXPECT_EQ(e["size"], 1) << e.dump();
}

TEST(Library, LinksThatMeetAgainAreWalkedOnce) {
  // 40 levels of two links each: 2^40 paths to one file unless each real folder is entered once.
  MediaFixture fx;
  const fs::path last = test::make_link_diamonds(fx.output() / "shots", 40);
  // The only file sits at the far end of the links, so the walk has to get through every level to
  // find it.
  fx.dir().write((last / "end.png").lexically_relative(fx.dir().path()), "x");
  auto answer = fx.harness().call("library");
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_EQ(answer->size(), 1u) << answer->dump();
  EXPECT_EQ((*answer)[0]["name"], "end.png");
}

TEST(Library, AnOutputFolderThatCannotBeReadIsAnError) {
  // Permission bits do not stop root, so the call would succeed and the test would fail for no
  // reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any folder";
  MediaFixture fx;
  fx.output_file("a.png");
  fs::permissions(fx.output(), fs::perms::none);
  const auto answer = fx.harness().call("library");
  // Restored before any check, since ASSERT_FALSE returns early on failure and would leave the
  // folder locked.
  fs::permissions(fx.output(), fs::perms::owner_all);
  ASSERT_FALSE(answer.ok()) << answer->dump();
  EXPECT_EQ(answer.kind(), FailureKind::permission);
  EXPECT_EQ(answer.error(), "This user has no permission to use " + fx.output().string() + ".");
}

TEST(Library, MissingFolderIsEmptyAndNoBackendIsAnError) {
  MediaFixture fx;
  // The fixture creates no output folder, so this is the state before anything has been made: an
  // empty list, not an error.
  EXPECT_EQ(*fx.harness().call("library"), Json::array());
  EXPECT_EQ(*fx.harness().call("sound_files"), Json::array());
  test::ScopedEnv env;
  // Both variables have to point nowhere, because a data folder with a runtime can stand in for
  // the backend. The harness has already answered calls, so this also shows that a changed
  // environment takes effect on later ones.
  env.set("ZORV_DATA", (fx.dir() / "nothing").string()).set("ZORV_BACKEND", (fx.dir() / "nothing").string());
  EXPECT_EQ(fx.harness().call("library").error(), "root not found");
  EXPECT_EQ(fx.harness().call("sound_files").error(), "root not found");
}

}  // namespace
}  // namespace zorv
