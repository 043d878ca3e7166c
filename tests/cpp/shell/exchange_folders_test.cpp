/*
 * Checks where prepare_exchange_folders creates the input, output and temp folders and that it
 * allows them on the app. The tests build a backend in the product home, one in the data folder,
 * or none, and read the result from a RecordingApp.
 */
#include "shell/exchange_folders.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "testing/recording_app.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

struct Product {
  test::TempDir dir;
  test::ScopedEnv env;
  // Both locations point into the temporary folder and ZORV_BACKEND is unset, so a test has no
  // backend until it writes one.
  Product() {
    dir.write("home/presets/presets.json", "{}");
    env.set("ZORV_TOL_HOME", (dir / "home").string()).set("ZORV_DATA", (dir / "data").string());
    env.set("ZORV_BACKEND", std::nullopt);
  }
};

TEST(ExchangeFolders, CreatedUnderComfyUiAndAllowed) {
  Product p;
  // Together these three files make home/backend count as a backend; their contents do not matter
  // here.
  for (const char* f : {"zorv-backend.json", "runtime.ready", "ComfyUI/main.py"})
    p.dir.write(std::string("home/backend/") + f);
  RecordingApp app;
  ASSERT_TRUE(prepare_exchange_folders(app));
  const auto base = p.dir / "home/backend/ComfyUI";
  EXPECT_EQ(app.allowed_dirs(), (std::vector<fs::path>{base / "input", base / "output", base / "temp"}));
  for (const auto& d : app.allowed_dirs()) EXPECT_TRUE(fs::is_directory(d));
  ASSERT_TRUE(prepare_exchange_folders(app));  // existing folders are fine
}

TEST(ExchangeFolders, DataFolderBackendAndFailures) {
  Product p;
  p.dir.write("data/runtime.ready");
  p.dir.write("data/runtime/bin/python3");
  RecordingApp app;
  ASSERT_TRUE(prepare_exchange_folders(app));
  EXPECT_EQ(app.allowed_dirs().front(), p.dir / "data/input");  // no ComfyUI folder: directly below

  // A plain file in the folder's place makes creating it fail, and the error must name that path.
  fs::remove_all(p.dir / "data/output");
  p.dir.write("data/output", "a file where the folder should be");
  RecordingApp again;
  const auto r = prepare_exchange_folders(again);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find((p.dir / "data/output").string()), std::string::npos) << r.error();
}

TEST(ExchangeFolders, NothingWithoutBackend) {
  Product p;
  RecordingApp app;
  // Having no backend counts as success, with no folder allowed.
  ASSERT_TRUE(prepare_exchange_folders(app));
  EXPECT_TRUE(app.allowed_dirs().empty());
}

}  // namespace
}  // namespace zorv
