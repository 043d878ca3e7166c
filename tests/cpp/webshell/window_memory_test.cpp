/*
 * Checks the stored window size twice over: first the parsing of its JSON text, then the round
 * trip through a folder. Text without two positive whole numbers in range gives nullopt, not a
 * half-filled size.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "webshell/window_memory.hpp"

namespace zorv::webshell {
namespace {

TEST(WindowMemory, OnlyASizeAWindowCouldHaveIsTakenBack) {
  struct Case {
    const char* text;
    // The last text lacks its closing brace, so its height of 72 must not pass for a real one.
    std::optional<WindowSize> size;
  } cases[] = {
      {R"({"width":1280,"height":720})", WindowSize{1280, 720}},
      {"", std::nullopt},
      {"[1280, 720]", std::nullopt},
      {R"({"width":1280})", std::nullopt},
      {R"({"width":1280.5,"height":720})", std::nullopt},
      {R"({"width":"1280","height":720})", std::nullopt},
      {R"({"width":0,"height":720})", std::nullopt},
      {R"({"width":-5,"height":720})", std::nullopt},
      {R"({"width":99999999999,"height":720})", std::nullopt},
      {R"({"width":1280,"height":72)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_window_size(c.text), c.size) << c.text;
}

TEST(WindowMemory, TheSizeKeptIsTheOneReadAtTheNextStart) {
  test::TempDir dir;
  const auto folder = dir.path() / "webview";  // made by the first write when the profile is new
  // The folder doesn't exist yet, which must read as no size.
  EXPECT_EQ(remembered_window_size(folder), std::nullopt);
  ASSERT_TRUE(remember_window_size(folder, {1500, 900}));
  EXPECT_EQ(remembered_window_size(folder), (WindowSize{1500, 900}));
  // A second write must replace the first size.
  ASSERT_TRUE(remember_window_size(folder, {1200, 760}));
  EXPECT_EQ(remembered_window_size(folder), (WindowSize{1200, 760}));
}

}  // namespace
}  // namespace zorv::webshell
