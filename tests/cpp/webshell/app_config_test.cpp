/*
 * Checks the parser against the program's real app.config.json. The first test pins the values the
 * window and its permissions depend on, so a change to the file has to be matched here. The second
 * damages a copy of the same text in one place per case and compares the exact sentence of the
 * refusal.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "webshell/app_config.hpp"

namespace zorv::webshell {
namespace {

std::string source_config() {
  std::ifstream in(std::string(ZORV_SOURCE_DIR) + "/app.config.json");
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AppConfig, TheProgramsConfigurationDeclaresTheMainWindowScopeAndOperations) {
  auto config = parse_app_config(source_config());
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->product_name, "Tolvane");
  EXPECT_EQ(config->version, "2.0.0-alpha.3");
  EXPECT_EQ(config->identifier, "com.quillonhouse.zorvtolvane");
  const WindowConfig* main = config->window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title, "Tolvane");
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(std::make_pair(main->width, main->height), std::make_pair(1400, 880));
  EXPECT_EQ(std::make_pair(main->min_width, main->min_height), std::make_pair(1100, 700));
  EXPECT_FALSE(main->decorations);
  EXPECT_TRUE(main->center && main->resizable && main->visible);
  EXPECT_TRUE(config->asset_protocol);
  EXPECT_EQ(config->asset_scope.size(), 4u);
  const Capability* cap = config->capability("main");
  ASSERT_NE(cap, nullptr);
  // Compared as sets, so order does not matter, but the file must grant exactly the operations in
  // kWindowOps: a new one has to be added to both.
  EXPECT_EQ(cap->window_ops, (std::set<std::string>(kWindowOps.begin(), kWindowOps.end())));
  EXPECT_TRUE(cap->events && cap->notifications);
  EXPECT_EQ(config->icon, "icons/32x32.png");
}

TEST(AppConfig, MalformedConfigurationsAreRefusedWithAReasonInTheStudiosWords) {
  const std::string base = source_config();
  // Replaces the first occurrence only. `from` must appear in the file exactly as written, spaces
  // included; otherwise find returns npos and replace throws std::out_of_range.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = base;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string refused = "The application configuration is not valid: ";
  // Byte positions count from 1. A lone "{" ends after byte 1, so the error is at byte 2; in the
  // second text the x follows one brace, 13 bytes of quoted name, a colon and a space, which makes
  // it byte 17.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", "The application configuration is not valid JSON (byte 2)."},
      {"{\"productName\": x}", "The application configuration is not valid JSON (byte 17)."},
      {"[]", refused + "a record is expected where \"productName\" should be."},
      {replaced("\"title\": \"Tolvane\",", ""), refused + "\"title\" is missing."},
      {replaced("\"width\": 1400", "\"width\": -1"), refused + "the window \"main\" has an invalid size."},
      {replaced("\"toggleMaximize\"", "\"setSize\""), refused + "the window operation \"setSize\" is unknown."},
      {replaced("\"icon\": \"icons/32x32.png\"", "\"icon\": 3"), refused + "\"icon\" is not a text."},
      {replaced("\"events\": true", "\"events\": 3"), refused + "a field holds a value of the wrong type."},
  };
  for (const auto& [text, sentence] : cases) {
    auto config = parse_app_config(text);
    // Some cases hold the whole configuration, so only the first 80 characters are shown on
    // failure.
    ASSERT_FALSE(config) << text.substr(0, 80);
    EXPECT_EQ(config.error(), sentence) << text.substr(0, 80);
    EXPECT_EQ(config.kind(), FailureKind::invalid_input) << sentence;
  }
}

}  // namespace
}  // namespace zorv::webshell
