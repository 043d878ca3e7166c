/*
 * Checks which file a text from outside resolves to in the engine's output folder, and which texts
 * are refused. resolve_in_output_folder follows links and dot segments first and judges the place
 * they lead to. Its failures differ: an existing target outside gets the fixed refusal text, a
 * missing one is not_found wherever it would lie. The tests build real files and links, since the
 * answer depends on what is on disk.
 */
#include <gtest/gtest.h>

#include "core/text.hpp"
#include "media/containment.hpp"
#include "media/output_folder.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

TEST(EngineOutputDir, FollowsTheComfyFolderWhenItExists) {
  test::TempDir dir;
  // Neither output folder is created in this test: the choice rests on ComfyUI alone.
  EXPECT_EQ(engine_output_dir(dir.path()), dir / "output");
  dir.mkdir("real-comfy");
  fs::create_directory_symlink(dir / "real-comfy", dir / "ComfyUI");  // a link to a folder counts
  EXPECT_EQ(engine_output_dir(dir.path()), dir / "ComfyUI" / "output");
}

TEST(Containment, ResolvesPathsInsideTheOutputFolder) {
  MediaFixture fx;
  const auto file = fx.output_file("sub/a.png");
  const std::string out = fx.output().string();
  // Different spellings of one file, relative and absolute, must give the same path; even a slash
  // after the file name is accepted.
  for (const auto& text : std::vector<std::string>{"sub/a.png", "./sub/./a.png", "sub/../sub/a.png", "sub//a.png",
                                                   out + "/sub/a.png", out + "/sub/a.png/"}) {
    auto r = resolve_in_output_folder(text);
    ASSERT_TRUE(r.ok()) << text << ": " << r.error();
    EXPECT_EQ(*r, file) << text;
  }
  // A link that stays inside the folder is fine; the answer is its target.
  fs::create_symlink(file, fx.output() / "inner-link.png");
  EXPECT_EQ(*resolve_in_output_folder("inner-link.png"), file);
}

TEST(Containment, TakesABackslashAsALetterOfTheName) {
  MediaFixture fx;
  const auto in_folder = fx.output_file("sub/a.png", "in the folder");
  const auto named = fx.output_file("sub\\a.png", "one name");
  const std::string out = fx.output().string();
  const std::pair<std::string, fs::path> cases[] = {
      {"sub/a.png", in_folder}, {"sub\\a.png", named}, {out + "/sub\\a.png", named}, {"./sub\\a.png", named}};
  for (const auto& [text, file] : cases) {
    auto r = resolve_in_output_folder(text);
    ASSERT_TRUE(r.ok()) << text << ": " << r.error();
    EXPECT_EQ(*r, file) << text;
  }
  // Names that would climb out on another system are names here, and no such file exists.
  for (const auto& text : std::vector<std::string>{"..\\..\\..\\secret.png", out + "\\sub\\a.png", "\\etc\\passwd"})
    EXPECT_EQ(resolve_in_output_folder(text).kind(), FailureKind::not_found) << text;
}

TEST(Containment, RefusesEveryEscape) {
  MediaFixture fx;
  fx.output_file("a.png");
  const auto outside = fx.dir().write("secret.png", "s");
  const auto sibling = fx.dir().write("backend/ComfyUI/output-evil/a.png", "s");  // shares the folder's prefix
  fs::create_symlink(outside, fx.output() / "link-out.png");
  fs::create_directory_symlink(fx.dir().path(), fx.output() / "dir-out");
  // The first hop of this link stays inside the folder and the second leaves it, so a check of the
  // direct target would let it pass.
  fs::create_symlink(fx.output() / "link-out.png", fx.output() / "link-chain.png");
  const std::string out = fx.output().string();
  // The output folder is three levels below the fixture's folder, so three steps up reach
  // secret.png. The folder itself is refused as well, in each of its spellings. The last text
  // needs its length given: 19 characters, the NUL and an x make 21, and without it the string
  // would end at the NUL.
  const std::string hostile[] = {
      "",
      ".",
      "./",
      out,
      out + "/",
      "..",
      "../../../secret.png",
      "sub/../../../../secret.png",
      outside.string(),
      "/etc/passwd",
      sibling.string(),
      "../output-evil/a.png",
      "link-out.png",
      "link-chain.png",
      "dir-out/secret.png",
      "dir-out",
      std::string("../../../secret.png\0x", 21),  // the name ends at the NUL for the system
  };
  for (const auto& text : hostile) {
    auto r = resolve_in_output_folder(text);
    // The message reads the path only when the assertion fails, which is when there is one.
    ASSERT_FALSE(r.ok()) << "escaped with " << text << " to " << *r;
    EXPECT_EQ(r.error(), kOutsideOutputFolderText) << text;
  }
}

TEST(Containment, MissingEntriesAnswerTheSystemText) {
  MediaFixture fx;
  EXPECT_EQ(resolve_in_output_folder("a.png").kind(), FailureKind::not_found);  // no folder yet
  fx.output_file("a.png");
  EXPECT_EQ(resolve_in_output_folder("missing.png").kind(), FailureKind::not_found);
  // A missing target outside is no escape either way: nothing exists to act on.
  EXPECT_EQ(resolve_in_output_folder("../nothing-here.png").kind(), FailureKind::not_found);
}

TEST(Containment, NeedsABackendFolder) {
  test::TempDir dir;
  test::ScopedEnv env;
  // All three variables name the same empty folder, so no backend can be found and the failure
  // comes before any path is looked at.
  env.set("ZORV_TOL_HOME", dir.path().string())
      .set("ZORV_BACKEND", dir.path().string())
      .set("ZORV_DATA", dir.path().string());
  const auto resolved = resolve_in_output_folder("a.png");
  EXPECT_EQ(resolved.error(), "root not found");
  EXPECT_EQ(resolved.kind(), FailureKind::not_found);
}

}  // namespace
}  // namespace zorv
