/*
 * Checks which leftover temporary files the clean-up deletes, by building a folder tree, setting
 * the dates of its entries back and looking at what survives. remove_stale_temp_files goes by
 * name, age and folder, while remove_engine_partials ignores age. The last test ties the names
 * that atomic writes produce to the check that recognises them, since a change to only one side
 * would leave temporaries behind.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "core/files.hpp"
#include "shell/stale_temp_files.hpp"
#include "support/temp_dir.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

using test::age;

TEST(StaleTempFiles, OnlyOldTemporariesOfAtomicWritesGo) {
  test::TempDir dir;
  const struct {
    const char* rel;
    time_t age;
    bool removed;
  } cases[] = {
      {"data/.runtime.ready.zorv-tmp-Ab12Cd", 3600, true},
      {"out/sub/deep/.a.png.zorv.json.zorv-tmp-x0x0x0", 3600, true},  // the tree below a deep folder
      {"data/sub/.kept.zorv-tmp-Ab12Cd", 3600, false},                // not below a shallow one
      {"data/.fresh.zorv-tmp-Ab12Cd", 0, false},                      // a write in progress
      {"data/.bashrc", 3600, false},
      {"data/.runtime.ready.zorv-tmp-short", 3600, false},
      {"data/runtime.ready", 3600, false},
      {"out/exports/.clip.mp4.zorv-tmp-Ab12Cd.mp4", 3600, true},  // a tool's output, its extension kept
      {"out/exports/.clip.mp4.zorv-tmp-Ab12Cd.mp4", 3600, true},
      {"out/exports/.clip.zorv-tmp-Ab12Cd.tar.gz", 3600, false},
      {"out/storyboards/.tmp_17/shot_000.mp4", 3600, true},  // a scratch folder nobody wrote in for long
      {"out/storyboards/.tmp_18/shot_000.mp4", 0, false},    // one being written
      {"out/storyboards/.tmp_x/shot_000.mp4", 3600, false},
      {"out/sub/.Zorv_1.mp4.part", 3600, true},  // a killed engine's partial result
      {"out/.Zorv_2.mp4.part", 0, false},        // another instance's engine at work
      {"data/.ffmpeg.zip.part", 3600, false},    // a download resumes from its partial file
  };
  for (const auto& c : cases) age(dir.write(c.rel, "x"), c.age);
  // A link is never followed: the file it names stays.
  const fs::path target = dir.write("elsewhere/.victim.zorv-tmp-Ab12Cd", "x");
  // Old enough and named like a temporary, this file would be deleted if the walk reached it
  // through the link.
  age(target, 3600);
  fs::create_directory_symlink(dir / "elsewhere", dir / "out/link");

  // Writing the files made these folders' own dates fresh, so they are set back only now. All
  // three are old as folders: .tmp_18 stays because of the fresh shot inside it, and .tmp_x
  // because of its name.
  for (const char* scratch : {"out/storyboards/.tmp_17", "out/storyboards/.tmp_18", "out/storyboards/.tmp_x"})
    age(dir / scratch, 3600);
  // Only `out` is searched below its top level, which is why the old temporary in data/sub is
  // expected to stay.
  remove_stale_temp_files({{dir / "data", false}, {dir / "out", true, true}});
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(dir / c.rel), c.removed) << c.rel;
  EXPECT_FALSE(fs::exists(dir / "out/storyboards/.tmp_17"));
  EXPECT_TRUE(fs::exists(target));
}

TEST(StaleTempFiles, ALostEngineLeavesNoPartialResultOfAnyAge) {
  test::TempDir dir;
  const fs::path fresh = dir.write("out/.Zorv_1.mp4.part", "x");
  const fs::path deep = dir.write("out/videos/.clip_upscale_ab.mp4.part", "x");
  const fs::path whole = dir.write("out/Zorv_1.mp4", "x");
  const fs::path temp = dir.write("out/.a.png.zorv.json.zorv-tmp-Ab12Cd", "x");  // the program's own write
  // Each name misses one part of the pattern: ".part" has nothing before the ending, "notes.part"
  // has no leading dot, and the last does not end in .part.
  for (const char* name : {".part", "notes.part", ".Zorv_1.mp4.part.txt"}) dir.write(fs::path("out") / name, "x");
  remove_engine_partials(dir / "out");
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(deep));
  for (const fs::path& kept :
       {whole, temp, dir / "out/.part", dir / "out/notes.part", dir / "out/.Zorv_1.mp4.part.txt"})
    EXPECT_TRUE(fs::exists(kept)) << kept;
}

TEST(StaleTempFiles, AtomicWritesUseTheMarkedName) {
  const fs::path path = "/x/engine-packs.json";
  // The six X's stand for the characters filled in later, and the name check wants all six:
  // "-short" in the first test has five and is kept.
  const std::string tmpl = atomic_temp_template(path);
  EXPECT_EQ(tmpl, "/x/.engine-packs.json.zorv-tmp-XXXXXX");
  EXPECT_TRUE(is_atomic_temp_name(".engine-packs.json.zorv-tmp-a1B2c3"));
  test::TempDir dir;
  // Here the extension is repeated after the filled-in characters, so film.mp4 gives
  // ".film.mp4.zorv-tmp-", those characters and ".mp4". The name check must accept this form too.
  const auto temp = create_temp_beside(dir / "film.mp4");
  ASSERT_TRUE(temp) << temp.error();
  EXPECT_TRUE(is_atomic_temp_name(temp->filename().string())) << *temp;
  EXPECT_TRUE(temp->filename().string().starts_with(".film.mp4.zorv-tmp-")) << *temp;
  EXPECT_EQ(temp->extension(), ".mp4");
}

}  // namespace
}  // namespace zorv
