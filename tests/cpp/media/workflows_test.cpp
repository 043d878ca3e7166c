/*
 * Builds workflow files, folders and links below the fixture's backend and checks which of them
 * can be listed and read. Listing walks the asked folders, reading by name searches the whole
 * workflows folder, and reading by relative path opens one file; all three are held to the same
 * boundary, tested with links and paths that lead out of it. The last test covers the search for
 * the presets file, which depends on the current folder.
 */
#include <gtest/gtest.h>

#include "core/text.hpp"
#include "media/presets_file.hpp"
#include "media_fixture.hpp"
#include "support/link_diamonds.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

fs::path workflows(const MediaFixture& fx) { return fx.backend() / "ComfyUI/user/default/workflows"; }

// The fixture's folder writes by paths relative to itself, so the full path is turned back into
// one. This works on the text alone and follows no link.
void write_workflow(const MediaFixture& fx, const std::string& rel, const std::string& text = "{}") {
  fx.dir().write((workflows(fx) / rel).lexically_relative(fx.dir().path()), text);
}

TEST(Workflows, ListsWorkflowFilesInNameOrderDepthFirst) {
  MediaFixture fx;
  // Capitals sort before small letters, so B.json comes ahead of a.json. The names ending in
  // .app.json, .bak.json, .JSON and .txt are not listed.
  for (const char* rel : {"f/B.json", "f/a.json", "f/a.app.json", "f/a.bak.json", "f/A.JSON", "f/sub/x.json",
                          "f/c.json", "f/notes.txt", "g/y.json"})
    write_workflow(fx, rel);
  // This link leads back to "f"; a walk that followed it would list the same files again and
  // again.
  fs::create_directory_symlink(workflows(fx) / "f", workflows(fx) / "f" / "sub" / "loop");
  // A missing folder adds nothing and is no error. A folder asked for twice is listed twice, as
  // each one asked for is walked afresh.
  auto answer = fx.harness().call("list_workflows", {{"folders", {"f", "missing", "g", "g"}}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  std::vector<std::string> rels;
  for (const auto& e : *answer) rels.push_back(e["rel"]);
  EXPECT_EQ(rels,
            (std::vector<std::string>{"f/B.json", "f/a.json", "f/c.json", "f/sub/x.json", "g/y.json", "g/y.json"}));
  // "folder" is the folder that was asked for, not the one that directly holds the file, "f/sub".
  EXPECT_EQ((*answer)[3], (Json{{"folder", "f"}, {"name", "x.json"}, {"rel", "f/sub/x.json"}}));
}

TEST(Workflows, ReadByRelativePathStaysInsideTheFolder) {
  MediaFixture fx;
  write_workflow(fx, "f/sub/x.json", "{\"nodes\": []}\n");
  // This lies two folders above the workflows, just where "../../secret.json" leads. The file
  // exists, so the refusals below come from the boundary and not from a missing file.
  const auto outside = fx.dir().write("backend/ComfyUI/user/secret.json", "s");
  fs::create_symlink(outside, workflows(fx) / "f" / "link.json");
  auto& h = fx.harness();
  EXPECT_EQ(*h.call("read_workflow_rel", {{"rel", "f/sub/x.json"}}), "{\"nodes\": []}\n");
  // A backslash is a letter of the name, not a folder.
  write_workflow(fx, "f\\sub\\x.json", "{\"nodes\": [1]}\n");
  EXPECT_EQ(*h.call("read_workflow_rel", {{"rel", "f\\sub\\x.json"}}), "{\"nodes\": [1]}\n");
  for (const auto& rel :
       std::vector<std::string>{"../../secret.json", "f/link.json", outside.string(), "f/../../../secret.json"})
    EXPECT_EQ(h.call("read_workflow_rel", {{"rel", rel}}).error(),
              "This workflow is outside the engine's workflows folder.")
        << rel;
  EXPECT_EQ(h.call("read_workflow_rel", {{"rel", "f/none.json"}}).kind(), FailureKind::not_found);
  // These three all mean the workflows folder itself, which is inside the boundary but cannot be
  // read as a file.
  for (const char* rel : {"", ".", "f/.."})
    EXPECT_EQ(h.call("read_workflow_rel", {{"rel", rel}}).kind(), FailureKind::is_a_folder) << rel;
}

TEST(Workflows, ReadByNameFindsFilesButNotFolders) {
  MediaFixture fx;
  write_workflow(fx, "deep/er/w.json", "deep");
  // A folder with a fitting name must not be taken for the workflow. The two bytes in bad.json can
  // never start valid UTF-8, so that file is found but its text is refused.
  fx.dir().mkdir((workflows(fx) / "named.json").lexically_relative(fx.dir().path()));
  write_workflow(fx, "bad.json", "\xFF\xFE");
  auto& h = fx.harness();
  EXPECT_EQ(*h.call("read_workflow", {{"name", "w.json"}}), "deep");
  EXPECT_EQ(h.call("read_workflow", {{"name", "named.json"}}).error(), "workflow not found: named.json");
  EXPECT_EQ(h.call("read_workflow", {{"name", "W.json"}}).error(), "workflow not found: W.json");
  EXPECT_EQ(h.call("read_workflow", {{"name", "bad.json"}}).error(), "stream did not contain valid UTF-8");
}

TEST(Workflows, WalksEnterEachRealFolderOnceAndNoSpecialFileSystem) {
  MediaFixture fx;
  const fs::path last = test::make_link_diamonds(workflows(fx) / "f" / "top", 40);  // all inside "f"
  fx.dir().write((last / "end.json").lexically_relative(fx.dir().path()), "end");
  auto& h = fx.harness();
  const auto listed = h.call("list_workflows", {{"folders", {"f"}}});
  ASSERT_TRUE(listed.ok()) << listed.error();
  // One entry, although links offer further ways to the same file. The search for none.json has to
  // visit everything before it gives up, so it would show a walk that takes each way anew.
  EXPECT_EQ(listed->size(), 1u) << listed->dump();
  EXPECT_EQ(*h.call("read_workflow", {{"name", "end.json"}}), "end");
  EXPECT_EQ(h.call("read_workflow", {{"name", "none.json"}}).error(), "workflow not found: none.json");
  // /proc/self/... holds links back up and into every folder of the system: never walked.
  EXPECT_EQ(*h.call("list_workflows", {{"folders", {"/proc/self"}}}), Json::array());
}

TEST(Workflows, NoWalkLeavesTheFolderThroughALink) {
  MediaFixture fx;
  fx.dir().write("elsewhere/leak.json", "secret");
  write_workflow(fx, "f/own/w.json");
  fs::create_directory_symlink(fx.dir() / "elsewhere", workflows(fx) / "f" / "out");
  fs::create_directory_symlink("/", workflows(fx) / "f" / "root");
  // This one links to a file and not to a folder, so checking the folders alone would let it
  // through.
  fs::create_symlink(fx.dir() / "elsewhere/leak.json", workflows(fx) / "f" / "direct.json");
  fs::create_directory_symlink(workflows(fx) / "f" / "own", workflows(fx) / "f" / "same");
  auto& h = fx.harness();
  for (const char* name : {"leak.json", "direct.json"})
    EXPECT_EQ(h.call("read_workflow", {{"name", name}}).error(), std::string("workflow not found: ") + name);
  // A link that stays inside is followed once; its real folder is then not walked again.
  EXPECT_EQ(*h.call("list_workflows", {{"folders", {"f"}}}),
            (Json{{{"folder", "f"}, {"name", "w.json"}, {"rel", "f/own/w.json"}}}));
}

// What is listed can be read: a folder that leads out of the workflows folder lists nothing.
TEST(Workflows, AFolderOutsideTheWorkflowsFolderIsNotListed) {
  MediaFixture fx;
  const auto elsewhere = fx.dir().write("elsewhere/w.json", "{}").parent_path();
  write_workflow(fx, "own/w.json");
  fs::create_directory_symlink(elsewhere, workflows(fx) / "linked");
  fs::create_directory_symlink(workflows(fx) / "own", workflows(fx) / "inside");
  auto& h = fx.harness();
  // Of the four, only "inside" stays within the workflows once its link is resolved. Its entries
  // keep the link's name, "inside/w.json", and that path can be read back as it is.
  EXPECT_EQ(*h.call("list_workflows", {{"folders", {"linked", elsewhere.string(), "..", "inside"}}}),
            (Json{{{"folder", "inside"}, {"name", "w.json"}, {"rel", "inside/w.json"}}}));
  EXPECT_EQ(*h.call("read_workflow_rel", {{"rel", "inside/w.json"}}), "{}");
  EXPECT_EQ(h.call("read_workflow_rel", {{"rel", "linked/w.json"}}).error(),
            "This workflow is outside the engine's workflows folder.");
}

TEST(Presets, TheFirstExistingCandidateWins) {
  MediaFixture fx;  // the product home holds presets/presets.json: "{}"
  // From run/here the first candidate, ../presets/presets.json, is run/presets/presets.json.
  const auto cwd = fx.dir().mkdir("run/here");
  test::ScopedCwd in(cwd);
  auto& h = fx.harness();
  // The test program's own folder may hold a presets folder of its own; only the order is checked.
  const auto candidates = presets_file_candidates(std::nullopt);
  ASSERT_GE(candidates.size(), 2u);
  EXPECT_EQ(candidates.front(), fs::path("../presets/presets.json"));
  EXPECT_EQ(candidates.back(), fx.dir() / "home/presets/presets.json");
  fx.dir().write("run/presets/presets.json", "from cwd");
  EXPECT_EQ(*h.call("read_presets"), "from cwd");
  fs::remove(fx.dir() / "run/presets/presets.json");
  // The search stops at the first candidate that exists, even as a folder. It does not fall back
  // to the readable file in the product home.
  fx.dir().mkdir("run/presets/presets.json");  // an existing first candidate that cannot be read fails
  EXPECT_EQ(h.call("read_presets").kind(), FailureKind::is_a_folder);
}

}  // namespace
}  // namespace zorv
