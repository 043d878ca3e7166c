/*
 * Unpacks gzip-compressed tar archives and checks both the returned result and what lies on disk
 * afterwards. Each test writes its own archive into a fresh temporary folder, so no test depends
 * on another. extract_archive_safely is given a folder that already exists and must either
 * reproduce the entries or fail. unpack_into_empty_folder is also given the wording for its
 * failures; it clears the folder before unpacking and removes it again when unpacking fails.
 */
#include "setup/archive_extract.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/invoke.hpp"
#include "support/temp_dir.hpp"
#include "small_disk.hpp"
#include "tar_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::TarEntry;

TEST(ArchiveExtract, UnpacksFilesFoldersAndInnerLinks) {
  test::TempDir tmp;
  const auto archive = tmp / "pack.tar.gz";
  // No entry creates lib or lib/site, so the extraction has to make the parent folders of a file
  // itself.
  test::write_tar_gz(archive,
                     {TarEntry::dir("bin"), TarEntry::file("bin/python3.11", "#!/bin/sh\n", 0755),
                      TarEntry::symlink("bin/python3", "python3.11"), TarEntry::file("lib/site/x.py", "print(1)\n")});
  const auto dest = tmp.mkdir("out");
  ASSERT_TRUE(extract_archive_safely(archive, dest).ok());
  // Reads through the link, whose relative target is resolved from bin, so this proves that the
  // link leads to the unpacked file.
  EXPECT_EQ(test::read_whole(dest / "bin/python3"), "#!/bin/sh\n");
  EXPECT_TRUE(fs::is_symlink(dest / "bin/python3"));
  EXPECT_EQ(test::read_whole(dest / "lib/site/x.py"), "print(1)\n");
  EXPECT_TRUE((fs::status(dest / "bin/python3.11").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST(ArchiveExtract, MasksSetIdStickyAndSharedWriteBits) {
  test::TempDir tmp;
  const auto archive = tmp / "modes.tar.gz";
  test::write_tar_gz(archive, {TarEntry::file("tool", "x", 06777), TarEntry::file("data", "y", 01666)});
  const auto dest = tmp.mkdir("out");
  ASSERT_TRUE(extract_archive_safely(archive, dest).ok());
  for (const char* name : {"tool", "data"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dest / name).c_str(), &st), 0);
    // 07022 is setuid, setgid and sticky (07000) plus write for group and others (022). Of 06777
    // at most 0755 may remain, and of 01666 at most 0644. Only the bits that must be gone are
    // compared, so a stricter umask does not break the test.
    EXPECT_EQ(st.st_mode & 07022, 0u) << name;
  }
}

TEST(ArchiveExtract, RefusesEveryEntryThatCouldLandOutside) {
  struct Case {
    const char* what;
    std::vector<TarEntry> entries;
    FailureKind kind = FailureKind::untrusted;
  };
  test::TempDir tmp;
  // A sibling of the destination folder, so "../outside" names a real place and an escape would
  // leave a visible file there.
  const auto outside = tmp.mkdir("outside");
  // In the case that escapes only on disk, the last link reads as p/q/b/../../outside, which as
  // text comes to p/outside and stays inside. On disk b already leads back to the destination, so
  // the two steps up leave it. Judging names as text is therefore not enough.
  const std::vector<Case> cases = {
      {"parent element", {TarEntry::file("../outside/evil", "x")}},
      {"parent element inside", {TarEntry::file("a/../../outside/evil", "x")}},
      {"absolute name", {TarEntry::file((outside / "evil").string(), "x")}},
      {"absolute link, then a file through it",
       {TarEntry::symlink("link", outside.string()), TarEntry::file("link/evil", "x")}},
      {"link up out of the folder", {TarEntry::symlink("up", "../outside")}},
      {"link that escapes only on disk",
       {TarEntry::dir("p/q"), TarEntry::symlink("p/q/b", "../.."), TarEntry::symlink("p/q/a", "b/../../outside")}},
      {"hard link to an outside name", {{"h", TarEntry::Kind::Hardlink, "../outside/target", 0644}}},
      {"named pipe", {{"fifo", TarEntry::Kind::Fifo, "", 0644}}, FailureKind::unsupported},
  };
  for (const auto& c : cases) {
    const auto archive = tmp / "hostile.tar.gz";
    test::write_tar_gz(archive, c.entries);
    const auto dest = tmp / "out";
    // The destination is rebuilt for each case; otherwise a link left by one case could change
    // where the next one writes.
    fs::remove_all(dest);
    fs::create_directories(dest);
    const auto r = extract_archive_safely(archive, dest);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.kind(), c.kind) << c.what << ": " << r.error();
    EXPECT_FALSE(fs::exists(outside / "evil")) << c.what;
  }
}

TEST(ArchiveExtract, FailsOnCutOffOrForeignFiles) {
  test::TempDir tmp;
  const auto good = tmp / "good.tar.gz";
  test::write_tar_gz(good, {TarEntry::file("big", std::string(200000, 'z'))});
  auto bytes = test::read_whole(good);
  // The cut is made in the compressed bytes, so the gzip stream ends before its data is complete.
  const auto cut = tmp.write("cut.tar.gz", bytes.substr(0, bytes.size() / 2));
  const auto html = tmp.write("page.tar.gz", "<html><body>Not found</body></html>");
  for (const auto& archive : {cut, html}) {
    const auto dest = tmp / "out";
    fs::remove_all(dest);
    fs::create_directories(dest);
    EXPECT_FALSE(extract_archive_safely(archive, dest).ok()) << archive;
  }
}

TEST(ArchiveExtract, UnpackIntoEmptyFolderClearsLeftOversAndNamesTheFailure) {
  test::TempDir tmp;
  const auto archive = tmp / "pack.tar.gz";
  test::write_tar_gz(archive, {TarEntry::file("new", "1")});
  tmp.write("work/stale", "old");
  ASSERT_TRUE(unpack_into_empty_folder(archive, tmp / "work", "the pack", "Unpacking failed.").ok());
  EXPECT_TRUE(fs::exists(tmp / "work/new"));
  EXPECT_FALSE(fs::exists(tmp / "work/stale"));
  const auto bad = tmp.write("bad.tar.gz", "garbage");
  // The folder still holds "new" from the successful call, so a failure costs the earlier content
  // too.
  auto r = unpack_into_empty_folder(bad, tmp / "work", "the pack", "Unpacking failed.");
  EXPECT_EQ(test::outcome(r), "invalid_input: Unpacking failed.");
  EXPECT_EQ(r.failure().item, bad.native());
  EXPECT_FALSE(fs::exists(tmp / "work"));  // nothing half unpacked stays
}

TEST(ArchiveExtract, AFullDiskFailsTheUnpackAndNamesWhatDidNotFit) {
  // The disk writer answers a failed write with a mere warning and pads the file with zeros.
  test::TempDir tmp;
  const auto archive = tmp / "pack.tar.gz";
  // One repeated letter compresses well: the archive stays small while its content, 3 MiB, exceeds
  // the 2 MiB disk.
  const std::string big(3 << 20, 'b');
  test::write_tar_gz(archive, {TarEntry::file("lib/small", "s"), TarEntry::file("lib/big", big)});
  const test::SmallDisk disk(tmp / "disk", 2 << 20);
  if (disk.unavailable()) GTEST_SKIP() << *disk.unavailable();
  EXPECT_FALSE(extract_archive_safely(archive, tmp.mkdir("disk/direct")).ok());
  auto r = unpack_into_empty_folder(archive, tmp / "disk/work", "the pack", "Unpacking failed.");
  // The sentence names the folder that contains the work folder, as the work folder itself is gone
  // by then.
  EXPECT_EQ(test::outcome(r), "no_space: The disk is full: the pack does not fit in " + (tmp / "disk").string() + ".");
  EXPECT_FALSE(fs::exists(tmp / "disk/work"));
}

}  // namespace
}  // namespace zorv
