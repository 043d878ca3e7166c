#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

// A file of that size without writing it: a sparse file reads as zeros.
fs::path sized_file(const fs::path& path, uintmax_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path).close();
  fs::resize_file(path, size);
  return path;
}

constexpr uintmax_t kMiB = 1 << 20;

// Every file the page is handed has a limit that fits its kind; one beyond it fails at once with
// its size and the limit, one at the limit is read, and a FIFO named like one fails without a wait.
TEST(OversizedInputs, EachReaderRefusesAFileBeyondItsKindsLimit) {
  MediaFixture fx;
  const auto workflows = fx.backend() / "ComfyUI/user/default/workflows";
  const auto sidecar_of = [&](const char* name) { return fx.output() / (std::string(name) + ".zorv.json"); };
  fx.output_file("big.png");
  fx.output_file("at_limit.png");
  fx.output_file("one_over.png");
  fx.output_file("pipe.png");
  sized_file(sidecar_of("big.png"), 300 * kMiB);
  sized_file(sidecar_of("at_limit.png"), 4 * kMiB);
  sized_file(sidecar_of("one_over.png"), 4 * kMiB + 1);
  ASSERT_EQ(::mkfifo(sidecar_of("pipe.png").c_str(), 0600), 0);
  sized_file(workflows / "big.json", 400 * kMiB);
  sized_file(workflows / "ok.json", 8 * kMiB);
  const auto cube = sized_file(fx.dir() / "luts/huge.cube", 520 * kMiB);
  const auto project = sized_file(fx.dir() / "edits/huge.zorvedit", 33 * kMiB);
  const std::string recipe_failure = "The recipe beside this file cannot be read: ";
  const struct {
    const char* command;
    Json args;
    std::string error;  // empty: read whole
  } cases[] = {
      {"read_sidecar",
       {{"path", (fx.output() / "big.png").string()}},
       recipe_failure + "big.png.zorv.json is too large: 300 MiB, more than the 4 MiB allowed"},
      {"read_sidecar", {{"path", (fx.output() / "at_limit.png").string()}}, ""},
      {"read_sidecar",
       {{"path", (fx.output() / "one_over.png").string()}},
       recipe_failure + "one_over.png.zorv.json is too large: 4194305 bytes, more than the 4194304 bytes allowed"},
      {"read_sidecar",
       {{"path", (fx.output() / "pipe.png").string()}},
       recipe_failure + "pipe.png.zorv.json is not a regular file"},
      {"read_workflow_rel", {{"rel", "big.json"}}, "big.json is too large: 400 MiB, more than the 8 MiB allowed"},
      {"read_workflow", {{"name", "big.json"}}, "big.json is too large: 400 MiB, more than the 8 MiB allowed"},
      {"read_workflow_rel", {{"rel", "ok.json"}}, ""},
      {"editor_read_text", {{"path", cube.string()}}, "huge.cube is too large: 520 MiB, more than the 32 MiB allowed"},
      {"editor_read_text",
       {{"path", project.string()}},
       "huge.zorvedit is too large: 33 MiB, more than the 32 MiB allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const auto answer = fx.harness().call(c.command, c.args);
    if (c.error.empty())
      EXPECT_TRUE(answer.ok() && answer->is_string()) << answer.error();
    else
      EXPECT_EQ(answer.error(), c.error);
  }
}

// The largest LUTs in use, 65 points an axis written with full precision, fit the limit.
TEST(OversizedInputs, TheLargestRealLutIsRead) {
  MediaFixture fx;
  const auto lut = fx.dir() / "film65.cube";
  {
    std::ofstream out(lut);
    out << "TITLE \"Film emulation 65\"\nLUT_3D_SIZE 65\nDOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
    char line[96];
    for (int b = 0; b < 65; ++b)
      for (int g = 0; g < 65; ++g)
        for (int r = 0; r < 65; ++r) {
          std::snprintf(line, sizeof line, "%.10f %.10f %.10f\r\n", r / 64.0, g / 64.0, b / 64.0);
          out << line;
        }
  }
  const auto answer = fx.harness().call("editor_read_text", {{"path", lut.string()}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->get<std::string>().size(), fs::file_size(lut));
}

}  // namespace
}  // namespace zorv
