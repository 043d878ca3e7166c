/*
 * Exercises the glob matcher on plain strings first, then the scope check on real files in a
 * temporary directory. Each fixture test starts with a scope of one pattern, one file that falls
 * under it and one that does not. Further folders, links and files are made inside the tests,
 * because the check judges where a path really leads and not how it is spelled.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "webshell/asset_scope.hpp"
#include "webshell/path_glob.hpp"

namespace zorv::webshell {
namespace {

namespace fs = std::filesystem;

TEST(PathGlob, MatchesTheScopePatternsSegmentBySegment) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  } cases[] = {
      {"**/Tolvane/output/**", "/home/u/.local/share/Tolvane/output/a.png", true},
      {"**/Tolvane/output/**", "/home/u/.local/share/Tolvane/output/sub/deep/a.png", true},
      {"**/Tolvane/output/**", "/Tolvane/output/a.png", true},
      {"**/Tolvane/output/**", "/home/u/Tolvane/outputs/a.png", false},
      {"**/Tolvane/output/**", "/home/u/XTolvane/output/a.png", false},
      {"**/Tolvane/output/**", "/home/u/Tolvane/input/a.png", false},
      {"**/zorv-tol/backend/ComfyUI/output/**", "/opt/zorv-tol/backend/ComfyUI/output/x.mp4", true},
      {"**/zorv-tol/backend/ComfyUI/output/**", "/opt/zorv-tol/backend/output/x.mp4", false},
      {"/data/*.png", "/data/a.png", true},
      {"/data/*.png", "/data/sub/a.png", false},
      {"/data/?.png", "/data/ab.png", false},
      {"/data/a*b*c", "/data/aXbYc", true},
      {"/data/a*b*c", "/data/aXbY", false},
  };
  // `**` spans whole segments, even none, so "/Tolvane/output/a.png" matches with nothing before
  // Tolvane, while "XTolvane" fails because a segment has to match in full. `*` stays within one
  // segment.
  for (const auto& c : cases) EXPECT_EQ(path_glob_match(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

struct ScopeFixture : ::testing::Test {
  test::TempDir tmp;
  // The leading `**` lets the pattern match wherever the temporary directory lies.
  AssetScope scope{{"**/Tolvane/output/**"}};
  fs::path inside, outside;

  void SetUp() override {
    inside = tmp.write("Tolvane/output/pic.png", "png");
    outside = tmp.write("elsewhere/pic.png", "png");
  }
};

TEST_F(ScopeFixture, AFileInsideIsAllowedAndTheSameFileCopiedElsewhereIsNot) {
  fs::path real;
  EXPECT_EQ(scope.check(inside, &real), ScopeCheck::Allowed);
  EXPECT_EQ(real, fs::canonical(inside));
  EXPECT_EQ(scope.check(outside), ScopeCheck::Outside);
  EXPECT_EQ(scope.check("Tolvane/output/pic.png"), ScopeCheck::Outside) << "relative paths are never served";
}

TEST_F(ScopeFixture, DotDotAndSymbolicLinksCannotLeaveTheScope) {
  // As text this path still matches the pattern; only resolving the dots first shows that it ends
  // in elsewhere.
  EXPECT_EQ(scope.check(tmp / "Tolvane/output/../../elsewhere/pic.png"), ScopeCheck::Outside);
  fs::create_symlink(outside, tmp / "Tolvane/output/link.png");
  EXPECT_EQ(scope.check(tmp / "Tolvane/output/link.png"), ScopeCheck::Outside);
  fs::create_directory_symlink(tmp / "elsewhere", tmp / "Tolvane/output/linked-dir");
  // Here the link is a folder in the middle of the path, so resolving just the last component
  // would miss it.
  EXPECT_EQ(scope.check(tmp / "Tolvane/output/linked-dir/pic.png"), ScopeCheck::Outside);
  // A link from outside into the scope names a file that is inside.
  fs::create_symlink(inside, tmp / "elsewhere/into.png");
  EXPECT_EQ(scope.check(tmp / "elsewhere/into.png"), ScopeCheck::Allowed);
}

TEST_F(ScopeFixture, MissingFilesAreMissingOnlyInsideTheScope) {
  EXPECT_EQ(scope.check(tmp / "Tolvane/output/none.png"), ScopeCheck::Missing);
  // Outside the scope a missing file gets the same answer as an existing one, so the answer does
  // not tell which files exist.
  EXPECT_EQ(scope.check(tmp / "elsewhere/none.png"), ScopeCheck::Outside);
}

TEST_F(ScopeFixture, FoldersAndFilesAllowedAtRunTimeAreCanonical) {
  const fs::path engine = tmp.mkdir("engine/output");
  const fs::path clip = tmp.write("clips/a.mp4", "mp4");
  const fs::path sibling = tmp.write("engine/output-other/b.png", "png");
  const fs::path deep = tmp.write("engine/output/x/y.png", "png");
  // Both paths are deliberately spelled in a roundabout way: they have to be made canonical when
  // allowed, or the checks below would not find them.
  scope.allow_dir(tmp / "engine/./output/");
  scope.allow_file(tmp / "clips/../clips/a.mp4");
  EXPECT_EQ(scope.check(deep), ScopeCheck::Allowed);
  EXPECT_EQ(scope.check(clip), ScopeCheck::Allowed);
  EXPECT_EQ(scope.check(sibling), ScopeCheck::Outside) << "a folder's name is not a prefix of its siblings";
  // Allowing one file does not open its folder: b.mp4 lies right beside a.mp4.
  EXPECT_EQ(scope.check(tmp.write("clips/b.mp4", "mp4")), ScopeCheck::Outside);
  EXPECT_EQ(scope.check(engine), ScopeCheck::Outside) << "the folder itself is not below itself";
}

}  // namespace
}  // namespace zorv::webshell
