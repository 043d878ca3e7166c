/*
 * Checks how an autosave is handed out for restoring and what becomes of it if the restore does
 * not end well. A get hands out the text and marks a restore as begun; the next put ends it. A
 * second get without a put stands for a new start after a crash and sets the file aside, while
 * keep does so at once. The calls share the state in the data folder's editor folder, so their
 * order is what is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files.hpp"
#include "media_fixture.hpp"
#include "support/other_studio.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

fs::path editor_folder(const test::MediaFixture& f) { return f.dir() / "data" / "editor"; }

// Counts the direct entries of the folder, which must exist: the iterator throws otherwise.
size_t files_in(const fs::path& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(EditorAutosave, ARestoreTakesTheFileAndTheNextWriteEndsIt) {
  test::MediaFixture f;
  auto& h = f.harness();
  // With nothing saved the answer still has its three keys, all null, and is no failure.
  EXPECT_EQ(*h.call("editor_autosave_get"), (Json{{"text", nullptr}, {"kept", nullptr}, {"reason", nullptr}}));
  ASSERT_TRUE(h.call("editor_autosave_put", {{"text", "{\"version\": 1}"}}).ok());
  EXPECT_EQ((*h.call("editor_autosave_get"))["text"], "{\"version\": 1}");
  // Restored and written again: the next start restores the newer text, and nothing else stays.
  ASSERT_TRUE(h.call("editor_autosave_put", {{"text", "second"}}).ok());
  // One file means that the text taken by the get above is gone and only the new autosave is left.
  EXPECT_EQ(files_in(editor_folder(f)), 1u);
  EXPECT_EQ((*h.call("editor_autosave_get"))["text"], "second");
}

TEST(EditorAutosave, ARestoreThatNeverFinishedIsSetAsideNotTriedAgain) {
  test::MediaFixture f;
  auto& h = f.harness();
  ASSERT_TRUE(h.call("editor_autosave_put", {{"text", "hangs the page"}}).ok());
  ASSERT_EQ((*h.call("editor_autosave_get"))["text"], "hangs the page");
  // The studio was killed while restoring it: the next start restores nothing and says where it is.
  const auto next = *h.call("editor_autosave_get");
  EXPECT_TRUE(next["text"].is_null());
  EXPECT_EQ(next["reason"], "the studio stopped while restoring it");
  const fs::path kept = next["kept"].get<std::string>();
  EXPECT_EQ(kept.parent_path(), editor_folder(f));
  EXPECT_EQ(kept.extension(), ".zorvedit");
  EXPECT_EQ(*read_file_bytes(kept), "hangs the page");
  // The file set aside is reported once; a later start has nothing to restore and nothing to tell.
  EXPECT_TRUE((*h.call("editor_autosave_get"))["kept"].is_null());
}

TEST(EditorAutosave, ARefusedOrUnreadableAutosaveIsKeptUnderItsOwnName) {
  test::MediaFixture f;
  auto& h = f.harness();
  // Keep works only between a get that handed out text and the end of that restore.
  EXPECT_EQ(h.call("editor_autosave_keep").error(), "No autosave is being restored");
  ASSERT_TRUE(h.call("editor_autosave_put", {{"text", "refused by the page"}}).ok());
  ASSERT_TRUE(h.call("editor_autosave_get").ok());
  const fs::path refused = h.call("editor_autosave_keep")->get<std::string>();
  EXPECT_EQ(*read_file_bytes(refused), "refused by the page");
  EXPECT_TRUE((*h.call("editor_autosave_get"))["text"].is_null());

  // Written straight to disk, because the put command takes text. FF and FE cannot occur in UTF-8,
  // so the get sets the file aside instead of handing it out.
  ASSERT_TRUE(write_file_bytes(editor_folder(f) / "autosave.zorvedit", "\xFF\xFE not text"));
  const auto unreadable = *h.call("editor_autosave_get");
  EXPECT_TRUE(unreadable["text"].is_null());
  EXPECT_EQ(unreadable["reason"], "stream did not contain valid UTF-8");
  // The bytes are kept as they were, not repaired.
  EXPECT_EQ(*read_file_bytes(unreadable["kept"].get<std::string>()), "\xFF\xFE not text");
}

TEST(EditorAutosave, AnotherStudiosRestoreIsNeitherTakenNorSetAside) {
  test::MediaFixture f;
  auto& h = f.harness();
  ASSERT_TRUE(h.call("editor_autosave_put", {{"text", "being restored elsewhere"}}).ok());
  ASSERT_TRUE(h.call("editor_autosave_get").ok());
  {
    // Holds the data folder until the end of this block; the refusal below depends on it.
    const test::OtherStudio other(f.dir() / "data");
    EXPECT_EQ(h.call("editor_autosave_get").error(),
              "The autosave belongs to the studio that has this data folder open");
    // The refused get has added no file, so the restore begun above is still open for the check
    // after this block.
    EXPECT_EQ(files_in(editor_folder(f)), 1u);
  }
  // That studio gone, its restore never finished: now it is set aside.
  EXPECT_EQ((*h.call("editor_autosave_get"))["reason"], "the studio stopped while restoring it");
}

}  // namespace
}  // namespace zorv
