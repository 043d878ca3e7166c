/*
 * Runs the set_root, root_check, setup_state and caption_model_ready commands against a temporary
 * home and data folder. The tests lay out marker files and folders first, call a command through
 * the harness, then compare its answer and, where it matters, what it left on disk. Several unset
 * the data variables halfway to see how a command answers when no data folder can be worked out.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "setup/models_root.hpp"
#include "shell/locators.hpp"
#include "setup_world.hpp"
#include "tar_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(SetRoot, ChoosesAModelCollectionAndStoresIt) {
  test::SetupWorld w;
  const auto plain = w.dir.mkdir("lib/plain");
  w.dir.mkdir("lib/plain/checkpoints");
  w.dir.mkdir("lib/outer/models/diffusion_models");
  w.dir.mkdir("lib/unet only/unet");
  // A folder counts when it directly holds checkpoints, diffusion_models or unet. Otherwise its
  // models subfolder may be taken, so lib/outer gives lib/outer/models. Surrounding blanks and
  // quotes are dropped, while the space inside "unet only" stays.
  const struct {
    std::string given;
    fs::path chosen;
  } cases[] = {
      {plain.string(), plain},
      {"  \"" + plain.string() + "\"\n", plain},  // pasted with quotes from the file manager
      {(w.dir / "lib/outer").string(), w.dir / "lib/outer/models"},
      {(w.dir / "lib/unet only").string(), w.dir / "lib/unet only"},
  };
  for (const auto& c : cases) {
    auto r = w.h.call("set_root", {{"path", c.given}});
    ASSERT_TRUE(r.ok()) << c.given << ": " << r.error();
    EXPECT_EQ(*r, c.chosen.string());
    // The file holds the bare path with no newline, and models_root() must then resolve to the
    // same folder without a restart.
    EXPECT_EQ(test::read_whole(w.home / "models-root.txt"), c.chosen.string());
    EXPECT_EQ(models_root(), c.chosen);
  }
}

TEST(SetRoot, RefusesFoldersWithoutACollectionAndKeepsTheOverride) {
  test::SetupWorld w;
  w.dir.write("home/models-root.txt", "kept");
  w.dir.mkdir("lib/loras-only/loras");
  w.dir.write("lib/file", "x");
  // Three ways to fail with one message: a folder holding just loras, a path that does not exist,
  // and a plain file.
  for (const auto& given : {w.dir / "lib/loras-only", w.dir / "lib/missing", w.dir / "lib/file"}) {
    auto r = w.h.call("set_root", {{"path", given.string()}});
    EXPECT_EQ(test::outcome(r), "not_found: Choose a model folder containing checkpoints, diffusion_models or unet.");
  }
  // Checked after the three refusals, so a failed choice must leave the earlier override
  // untouched.
  EXPECT_EQ(test::read_whole(w.home / "models-root.txt"), "kept");
}

TEST(RootCheck, ReportsTheBackendItsPythonAndTheModelsRoot) {
  {
    test::SetupWorld w;
    auto r = w.h.call("root_check");
    ASSERT_TRUE(r.ok());
    // Comparing the dumped text also pins the order of the keys.
    EXPECT_EQ(r->dump(), R"({"found":false,"root":"","python":false,"python_home":""})");
  }
  {
    test::SetupWorld w;
    w.install_fake_runtime();
    auto r = w.h.call("root_check");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, (Json{{"found", true},
                        {"root", w.data.string()},
                        {"python", true},
                        {"python_home", (w.data / "runtime").string()}}));
    // install_fake_runtime writes just the marker and the python, so the models folder must come
    // from the root_check call.
    EXPECT_TRUE(fs::is_directory(w.data / "models"));
  }
  {
    // A product backend folder, but no models root: no usable override and no data folder.
    test::SetupWorld w;
    w.dir.write("home/backend/zorv-backend.json", "{}");
    w.dir.write("home/backend/runtime.ready", "1");
    w.dir.write("home/backend/ComfyUI/main.py", "");
    // This path is never created, so the override names a missing folder and cannot serve as the
    // models root.
    w.dir.write("home/models-root.txt", (w.dir / "gone").string());
    w.env.set("ZORV_DATA", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", std::nullopt);
    auto r = w.h.call("root_check");
    ASSERT_TRUE(r.ok());
    // A backend alone is not enough for found, yet root still names it. No python was written
    // under home/backend, so python is false as well.
    EXPECT_EQ((*r)["found"], false);
    EXPECT_EQ((*r)["python"], false);
    EXPECT_EQ((*r)["root"], (w.home / "backend").string());
  }
}

TEST(SetupState, NeedsBothTheMarkerAndThePython) {
  test::SetupWorld w;
  // Only the runtime flag varies between calls; the paths are reported even while the data folder
  // does not exist.
  auto expect_runtime = [&](bool expected) {
    auto r = w.h.call("setup_state");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (Json{{"data", w.data.string()},
                        {"runtime", expected},
                        {"models", (w.data / "models").string()},
                        {"interrupted", false}}));
  };
  expect_runtime(false);
  EXPECT_FALSE(fs::exists(w.data));  // nothing is created
  w.dir.write("data/runtime.ready", "1");
  expect_runtime(false);
  // Removing the marker leaves the python as the one piece present in the next check, so each half
  // is tried alone before both together.
  fs::remove(w.data / "runtime.ready");
  w.dir.write(fs::path("data/runtime") / kRuntimePython, "");
  expect_runtime(false);
  w.dir.write("data/runtime.ready", "1");
  expect_runtime(true);

  // Unlike scan_models, which gives an empty list here, this command fails when there is no data
  // folder to describe.
  w.env.set("ZORV_DATA", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", std::nullopt);
  auto none = w.h.call("setup_state");
  EXPECT_EQ(test::outcome(none), "not_found: No data folder");
}

TEST(CaptionModelReady, LooksForWeightsByExactExtension) {
  const struct {
    const char* file;
    bool ready;
  } cases[] = {{"model.safetensors", true},
               {"pytorch_model.bin", true},
               {"MODEL.SAFETENSORS", false},
               {"config.json", false},
               {nullptr, false}};
  for (const auto& c : cases) {
    // A new world for each case keeps weights written by an earlier one from making a later one
    // ready.
    test::SetupWorld w;
    // A null name writes nothing, so the model's folder is missing altogether; the answer must be
    // false, not an error.
    if (c.file) w.dir.write(std::string("data/models/LLM/Florence-2-large-PromptGen-v2.0/") + c.file, "x");
    auto r = w.h.call("caption_model_ready");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.ready) << (c.file ? c.file : "no folder");
  }
}

}  // namespace
}  // namespace zorv
