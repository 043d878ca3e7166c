/*
 * Checks how the two cloud keys are taken in, trimmed, held and dropped, and how project names and
 * saved files are turned into folder names and JSON. The key tests call the commands through a
 * harness and then look at the harness's state, since the answer tells only whether a key is now
 * held.
 */
#include <gtest/gtest.h>

#include "cloud/output_item.hpp"
#include "cloud/project_folders.hpp"
#include "support/invoke.hpp"

namespace zorv {
namespace {

using test::Harness;

TEST(CloudKeys, ConnectTrimDisconnectAndRefuseLineBreaks) {
  Harness h;
  for (const char* command : {"cloud_key", "cloud_video_key"}) {
    SCOPED_TRACE(command);
    // A reference into the state, so each check below sees what the latest call left there.
    auto& held = std::string(command) == "cloud_key" ? h.state.cloud_keys[CloudService::Images].key
                                                     : h.state.cloud_keys[CloudService::Video].key;
    EXPECT_EQ(*h.call(command, {{"key", " \tsk-abc def\u3000"}}), true);
    EXPECT_EQ(held, "sk-abc def");

    // A pasted line break is refused before trimming, and the held key stays in force.
    for (const char* bad : {"sk-new\n", "sk\rnew", "\nsk-new"}) {
      auto answer = h.call(command, {{"key", bad}});
      EXPECT_EQ(test::outcome(answer), "invalid_input: Invalid API key");
      EXPECT_EQ(held, "sk-abc def");
    }

    // A key that is blank after trimming disconnects the service: the answer is false and the held
    // key becomes empty.
    EXPECT_EQ(*h.call(command, {{"key", "   "}}), false);
    EXPECT_EQ(held, "");
    EXPECT_EQ(*h.call(command, {{"key", ""}}), false);
  }
}

TEST(CloudKeys, TheTwoKeysAreIndependent) {
  Harness h;
  EXPECT_EQ(*h.call("cloud_key", {{"key", "sk-image"}}), true);
  EXPECT_EQ(*h.call("cloud_video_key", {{"key", "ltx-video"}}), true);
  EXPECT_EQ(*h.call("cloud_key", {{"key", ""}}), false);
  EXPECT_EQ(h.state.cloud_keys[CloudService::Images].key, "");
  EXPECT_EQ(h.state.cloud_keys[CloudService::Video].key, "ltx-video");
}

TEST(CloudKeys, ArgumentMustBeText) {
  Harness h;
  EXPECT_FALSE(h.call("cloud_key", Json::object()).ok());
  EXPECT_FALSE(h.call("cloud_video_key", {{"key", 5}}).ok());
  EXPECT_EQ(h.state.cloud_keys[CloudService::Video].key, "");
}

// Letters outside ASCII, slashes, dots and tabs are dropped, then each run of spaces becomes one
// underscore: "Client A / Cut 3" loses its slash and gives "Client_A_Cut_3". The cut to 60
// characters comes last, so 59 letters and " bcd" end in an underscore.
TEST(ProjectSubfolder, MakesSafeFolderNames) {
  const std::string x70(70, 'x'), a59(59, 'a');
  const struct {
    std::string project, subfolder;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"\u65e5\u672c\u8a9e", ""},  // another script only
      {"My  Film  2", "projects/My_Film_2"},
      {"a - b", "projects/a_-_b"},
      {"Client A / Cut 3", "projects/Client_A_Cut_3"},
      {"\u00c9t\u00e9/Spring", "projects/tSpring"},
      {"../../etc", "projects/etc"},
      {"..\\up\ttab", "projects/uptab"},
      {"  Client A  ", "projects/Client_A"},
      {x70, "projects/" + std::string(60, 'x')},
      {a59 + " bcd", "projects/" + a59 + "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(cloud::project_subfolder(c.project), c.subfolder) << c.project;
}

TEST(OutputItem, CompactJsonInFieldOrder) {
  EXPECT_EQ(cloud::output_item_json({"a.png", "", "output"}).dump(),
            R"({"filename":"a.png","subfolder":"","type":"output"})");
  EXPECT_EQ(cloud::output_item_json({"Zorv_LTX_x.mp4", "projects/P"}).dump(),
            R"({"filename":"Zorv_LTX_x.mp4","subfolder":"projects/P","type":"output"})");
}

}  // namespace
}  // namespace zorv
