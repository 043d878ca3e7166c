#include <gtest/gtest.h>

#include "core/files.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/engine_packs.hpp"
#include "support/invoke.hpp"

namespace zorv {
namespace {

using Packs = std::vector<std::string>;

TEST(EnginePacks, FirstPlaceWithAPacksArrayDecides) {
  test::EngineFolders f;
  test::Harness h;
  f.root.mkdir("cwd");
  test::ScopedCwd cwd(f.root / "cwd");  // place 1 is ../presets/engine-packs.json from here
  EXPECT_EQ(read_engine_packs(), Packs{});
  ASSERT_TRUE(h.call("write_engine_packs", {{"json", R"({"packs":["a",1,null,"b"],"profile":"fast"})"}}));
  EXPECT_EQ(read_engine_packs(), (Packs{"a", "b"}));
  const std::pair<const char*, Packs> place1[] = {
      {R"({"packs":["x"]})", {"x"}},
      {R"({"packs":[]})", {}},
      {R"({"packs":["-x","--listen","../up","c/d","c\\d","..","."," ok"]})", {" ok"}},
      {R"(["x"])", {"a", "b"}},  // not an object: the next place decides
      {R"({"packs":"x"})", {"a", "b"}},
      {"\xEF\xBB\xBF{\"packs\":[\"x\"]}", {"a", "b"}},  // a byte-order mark is not JSON text
      {"{\"packs\":[\"x\"]} trailing", {"a", "b"}},
      {"", {"a", "b"}},
  };
  for (const auto& [content, expected] : place1) {
    f.root.write("presets/engine-packs.json", content);
    EXPECT_EQ(read_engine_packs(), expected) << content;
  }
  EXPECT_EQ(h.call("write_engine_packs", {{"json", ""}})->dump(), "null");
  std::filesystem::remove(f.root / "presets/engine-packs.json");
  EXPECT_EQ(read_engine_packs(), Packs{});
}

TEST(EnginePacks, TheFileIsReplacedWholeNeverRewrittenInPlace) {
  // A reader that has the old file open (a link to it, here) still sees it whole: a kill mid-write
  // cannot leave a torn file.
  test::EngineFolders f;
  test::Harness h;
  const auto file = f.home / "presets/engine-packs.json";
  ASSERT_TRUE(write_file_bytes(file, R"({"packs":["old"]})"));
  const auto held = f.root / "held.json";
  std::filesystem::create_hard_link(file, held);
  ASSERT_TRUE(h.call("write_engine_packs", {{"json", R"({"packs":["new"]})"}}));
  EXPECT_EQ(*read_file_bytes(held), R"({"packs":["old"]})");
  EXPECT_EQ(*read_file_bytes(file), R"({"packs":["new"]})");
}

}  // namespace
}  // namespace zorv
