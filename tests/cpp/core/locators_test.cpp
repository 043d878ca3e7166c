#include "shell/locators.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace zorv {
namespace {

using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;

// Every test starts from a clean environment: no overrides, HOME inside the fixture.
struct Env {
  TempDir dir;
  ScopedEnv env;
  Env() {
    env.set("ZORV_TOL_HOME", std::nullopt).set("ZORV_DATA", std::nullopt).set("ZORV_BACKEND", std::nullopt);
    env.set("XDG_DATA_HOME", std::nullopt).set("HOME", (dir / "home").string());
  }
  fs::path product(const std::string& rel) const {
    dir.write(rel + "/presets/presets.json", "{}");
    return dir / rel;
  }
};

TEST(AppHome, OverrideNeedsThePresetsFile) {
  Env e;
  const auto home = e.product("prod");
  ScopedCwd cwd(e.dir.mkdir("elsewhere"));
  e.env.set("ZORV_TOL_HOME", home.string());
  EXPECT_EQ(app_home(), home);

  // A folder without the presets file is ignored; the ancestor search runs, from the executable's
  // side first (the test binary may sit inside the repository's tree), then from the current folder.
  e.env.set("ZORV_TOL_HOME", e.dir.mkdir("empty").string());
  ScopedCwd nowhere(e.dir.mkdir("nowhere"));
  const auto from_executable = app_home();
  const auto above = e.product("outer");
  ScopedCwd inner(e.dir.mkdir("outer/a/b"));
  EXPECT_EQ(app_home(), from_executable ? *from_executable : above);
}

TEST(AppHome, RelativeOverrideIsAnsweredAsGiven) {
  Env e;
  e.product("prod");
  ScopedCwd cwd(e.dir.path());
  e.env.set("ZORV_TOL_HOME", "prod");
  EXPECT_EQ(app_home(), fs::path("prod"));
}

TEST(AppHome, NoneWithoutAnyPresetsFile) {
  Env e;
  ScopedCwd cwd(e.dir.mkdir("x/y"));
  // The test binary lives under the build tree, which may sit inside the repository (whose presets
  // file would be found from the executable's side): only assert when that side has none.
  if (!path_exists(fs::path(ZORV_BINARY_DIR).parent_path() / "presets" / "presets.json") &&
      !path_exists(fs::path(ZORV_BINARY_DIR) / "presets" / "presets.json")) {
    EXPECT_EQ(app_home(), std::nullopt);
  }
}

TEST(DataDir, OverrideThenXdgThenHome) {
  Env e;
  EXPECT_EQ(data_dir(), e.dir / "home" / ".local" / "share" / "Tolvane");
  e.env.set("XDG_DATA_HOME", "/xdg");
  EXPECT_EQ(data_dir(), fs::path("/xdg/Tolvane"));
  e.env.set("ZORV_DATA", "");  // an empty value counts as set
  EXPECT_EQ(data_dir(), fs::path(""));
  e.env.set("ZORV_DATA", "/d");
  EXPECT_EQ(data_dir(), fs::path("/d"));
  e.env.set("ZORV_DATA", "bad\xff");  // not valid UTF-8: counts as unset
  EXPECT_EQ(data_dir(), fs::path("/xdg/Tolvane"));
}

TEST(BackendDir, MarkersDataFallbackAndNone) {
  Env e;
  const auto home = e.product("prod");
  e.env.set("ZORV_TOL_HOME", home.string()).set("ZORV_DATA", (e.dir / "data").string());
  const auto backend = home / "backend";
  e.dir.write("prod/backend/zorv-backend.json", "{}");
  e.dir.write("prod/backend/ComfyUI/main.py", "");
  EXPECT_EQ(backend_dir(), std::nullopt);  // runtime.ready missing, no data fallback either

  e.dir.mkdir("prod/backend/runtime.ready");  // a folder is not a file
  EXPECT_EQ(backend_dir(), std::nullopt);
  fs::remove(backend / "runtime.ready");
  e.dir.write("prod/backend/runtime.ready", "");
  EXPECT_EQ(backend_dir(), backend);

  // An override that lacks the markers falls back to a data folder holding the runtime.
  e.env.set("ZORV_BACKEND", e.dir.mkdir("other").string());
  EXPECT_EQ(backend_dir(), std::nullopt);
  e.dir.write("data/runtime.ready", "");
  e.dir.write("data/runtime/bin/python3", "");
  EXPECT_EQ(backend_dir(), e.dir / "data");

  // Without a product home there is no backend, whatever the override says.
  e.env.set("ZORV_TOL_HOME", std::nullopt).set("ZORV_BACKEND", backend.string());
  ScopedCwd cwd(e.dir.mkdir("nowhere"));
  if (!path_exists(fs::path(ZORV_BINARY_DIR).parent_path() / "presets" / "presets.json") &&
      !path_exists(fs::path(ZORV_BINARY_DIR) / "presets" / "presets.json")) {
    EXPECT_EQ(backend_dir(), std::nullopt);
  }
}

TEST(LogsDir, CreatedAndAnsweredEvenWhenItCannotBe) {
  Env e;
  const auto home = e.product("prod");
  e.env.set("ZORV_TOL_HOME", home.string());
  EXPECT_EQ(logs_dir(), home / "logs");
  EXPECT_TRUE(fs::is_directory(home / "logs"));
  EXPECT_EQ(presets_dir(), home / "presets");

  const auto ro = e.product("ro");
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  e.env.set("ZORV_TOL_HOME", ro.string());
  EXPECT_EQ(logs_dir(), ro / "logs");
}

TEST(FfmpegPath, EnhancerThenDataThenBareName) {
  Env e;
  const auto home = e.product("prod");
  e.env.set("ZORV_TOL_HOME", home.string()).set("ZORV_DATA", (e.dir / "data").string());
  EXPECT_EQ(ffmpeg_path(), "ffmpeg");
  EXPECT_EQ(ffprobe_path(), "ffprobe");

  e.dir.mkdir("data/ffmpeg/ffmpeg");  // the data copy must be a file
  EXPECT_EQ(ffmpeg_path(), "ffmpeg");
  fs::remove(e.dir / "data/ffmpeg/ffmpeg");
  e.dir.write("data/ffmpeg/ffmpeg", "");
  EXPECT_EQ(ffmpeg_path(), (e.dir / "data/ffmpeg/ffmpeg").string());
  EXPECT_EQ(ffprobe_path(), (e.dir / "data/ffmpeg/ffprobe").string());

  // Only the file name changes, never a folder of the same name.
  e.env.set("ZORV_DATA", (e.dir / "ffmpeg").string());
  e.dir.write("ffmpeg/ffmpeg/ffmpeg", "");
  EXPECT_EQ(ffprobe_path(), (e.dir / "ffmpeg/ffmpeg/ffprobe").string());

  // The enhancer's copy only has to exist (a folder will do) inside a recognised backend.
  for (const char* f : {"zorv-backend.json", "runtime.ready", "ComfyUI/main.py"})
    e.dir.write(std::string("prod/backend/") + f, "");
  e.dir.mkdir("prod/backend/ComfyUI/custom_nodes/ComfyUI-Lumo5-Enhancer/ffmpeg/bin/ffmpeg");
  EXPECT_EQ(ffmpeg_path(), (home / "backend/ComfyUI/custom_nodes/ComfyUI-Lumo5-Enhancer/ffmpeg/bin/ffmpeg").string());
}

}  // namespace
}  // namespace zorv
