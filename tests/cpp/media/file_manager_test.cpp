#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/text.hpp"
#include "core/files.hpp"
#include "media_fixture.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::MediaFixture;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A scripted xdg-open that records its argument; no session bus, so no file manager over D-Bus.
class FakeDesktop {
 public:
  explicit FakeDesktop(const MediaFixture& fx) : log_(fx.dir() / "xdg-open.log") {
    const auto script = fx.dir().write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    env_.set("PATH", (fx.dir() / "bin").string() + ":/usr/bin:/bin")
        .set("DBUS_SESSION_BUS_ADDRESS", std::nullopt)
        .set("XDG_RUNTIME_DIR", fx.dir().mkdir("runtime").string());
  }

  /** The recorded arguments once `lines` of them are there (the opener is not waited for). */
  std::string wait_for_lines(size_t lines) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
      text = read_file_bytes(log_).ok() ? *read_file_bytes(log_) : "";
      if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }

 private:
  fs::path log_;
  test::ScopedEnv env_;
};

TEST(FileManager, OpenOutputFolderCreatesTheFolderFirst) {
  MediaFixture fx;
  FakeDesktop desktop(fx);
  ASSERT_FALSE(fs::exists(fx.output()));
  ASSERT_TRUE(fx.harness().call("open_output_folder").ok());
  EXPECT_TRUE(fs::is_directory(fx.output()));
  EXPECT_EQ(desktop.wait_for_lines(1), fx.output().string() + "\n");
}

TEST(FileManager, RevealOpensTheFolderOfAnyPathWithoutChecks) {
  MediaFixture fx;
  FakeDesktop desktop(fx);
  auto& h = fx.harness();
  // A backslash is a byte of a name here, never a separator.
  const auto backslashed = fx.output_file("sub/a\\b.png", "png");
  ASSERT_TRUE(h.call("reveal", {{"path", fx.output().string() + "/sub/a.png"}}).ok());
  ASSERT_TRUE(h.call("reveal", {{"path", backslashed.string()}}).ok());
  ASSERT_TRUE(h.call("reveal", {{"path", "C:\\elsewhere\\b.png"}}).ok());
  // A folder whose name is not UTF-8, as the page holds it, is opened by its bytes.
  const auto latin1 = fx.output_file("caf\xE9/a.png", "png");
  ASSERT_TRUE(h.call("reveal", {{"path", path_for_page(latin1.native())}}).ok());
  // The openers run at once, so they may write in either order.
  auto opened = split_lines(desktop.wait_for_lines(4));
  std::vector<std::string> expected{(fx.output() / "sub").string(), backslashed.parent_path().string(),
                                    fs::current_path().string(), latin1.parent_path().string()};
  std::sort(opened.begin(), opened.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
}

TEST(FileManager, NoOpenerAnswersTheSystemText) {
  MediaFixture fx;
  test::ScopedEnv env;
  env.set("PATH", (fx.dir() / "nothing").string())
      .set("DBUS_SESSION_BUS_ADDRESS", std::nullopt)
      .set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(fx.harness().call("reveal", {{"path", "/tmp/x.png"}}).kind(), FailureKind::not_found);
  EXPECT_EQ(*fx.harness().call("paths"), (Json{{"root", fx.backend().string()},
                                               {"comfy", (fx.backend() / "ComfyUI").string()},
                                               {"output", fx.output().string()}}));
}

}  // namespace
}  // namespace zorv
