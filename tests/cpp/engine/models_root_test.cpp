/*
 * Checks which folder models_root() picks for several contents of the override file. A path with
 * whitespace around it still counts, while a missing folder or blank text gives data/models.
 */
#include <gtest/gtest.h>

#include "engine/engine_fixture.hpp"
#include "setup/models_root.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(ModelsRoot, OverrideFileElseTheDataFolderModels) {
  test::EngineFolders f;
  f.root.mkdir("collection");
  const std::pair<std::string, fs::path> cases[] = {
      {(f.root / "collection").string() + "\n", f.root / "collection"},
      {"  " + (f.root / "collection").string() + " \t", f.root / "collection"},
      {(f.root / "gone").string(), f.data / "models"},
      {" \n ", f.data / "models"},
  };
  for (const auto& [content, expected] : cases) {
    // Removed each round, so the folder checked after the loop is one that the last lookup made.
    fs::remove_all(f.data / "models");
    f.root.write("product/models-root.txt", content);
    EXPECT_EQ(models_root(), expected) << content;
  }
  EXPECT_TRUE(fs::is_directory(f.data / "models"));  // created on the way
  fs::remove(f.home / "models-root.txt");
  EXPECT_EQ(models_root(), f.data / "models");
  fs::remove_all(f.data / "models");
  // With a plain file in its place the fallback folder cannot be made, so no root comes back.
  f.root.write("data/models", "a file");
  EXPECT_EQ(models_root(), std::nullopt);
  EXPECT_EQ(model_folder_missing_error(), "Choose the existing model folder in Settings.");
}

}  // namespace
}  // namespace zorv
