/*
 * Recreates on disk what a stopped setup leaves behind and checks how it is tidied up. The first
 * test lays out the states of a runtime replacement and expects settle_runtime_replacement to end
 * with one runtime and its matching marker. The second gives files different ages and expects
 * clear_interrupted_setup to remove unfinished work older than the given start time, leaving
 * finished files and newer downloads.
 */
#include "setup/setup_leftovers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "core/files.hpp"
#include "setup/runtime_install.hpp"
#include "support/temp_dir.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& file) {
  // A file that cannot be read gives a text no case expects, so a missing runtime or marker shows
  // up as a plain mismatch.
  auto text = read_file_bytes(file);
  return text ? *text : "(none)";
}

// A runtime replacement stopped after each of its steps: old runtime aside with its marker, the new
// tree in place, the new marker written, the old one removed.
TEST(SetupLeftovers, ARuntimeReplacementCutShortLeavesTheMarkerNamingTheTreeBesideIt) {
  // The presence of runtime.ready decides the outcome. Without it the old pair comes back, even
  // when a new tree already stands in runtime, because nothing confirms that tree is complete.
  // Once 2.0.1 is written there, the new pair stays and the old one goes.
  const struct {
    const char* after;
    std::map<std::string, std::string> files;
    std::string runtime, marker;
  } cases[] = {
      {"the old marker was set aside",
       {{"runtime/bin/python3", "old"}, {"runtime.old.ready", "2.0.0"}},
       "old",
       "2.0.0"},
      {"the old runtime was set aside",
       {{"runtime.old/bin/python3", "old"}, {"runtime.old.ready", "2.0.0"}},
       "old",
       "2.0.0"},
      {"the new runtime was put in place",
       {{"runtime/bin/python3", "new"}, {"runtime.old/bin/python3", "old"}, {"runtime.old.ready", "2.0.0"}},
       "old",
       "2.0.0"},
      {"the new marker was written",
       {{"runtime/bin/python3", "new"},
        {"runtime.ready", "2.0.1"},
        {"runtime.old/bin/python3", "old"},
        {"runtime.old.ready", "2.0.0"}},
       "new",
       "2.0.1"},
      {"it finished", {{"runtime/bin/python3", "new"}, {"runtime.ready", "2.0.1"}}, "new", "2.0.1"},
  };
  for (const auto& c : cases) {
    test::TempDir data;
    for (const auto& [rel, text] : c.files) data.write(rel, text);
    settle_runtime_replacement(data.path());
    EXPECT_EQ(text_of(data / "runtime/bin/python3"), c.runtime) << c.after;
    EXPECT_EQ(text_of(data / "runtime.ready"), c.marker) << c.after;
    EXPECT_FALSE(fs::exists(data / "runtime.old")) << c.after;
    EXPECT_FALSE(fs::exists(data / "runtime.old.ready")) << c.after;
  }
}

using test::age;

TEST(SetupLeftovers, WhatAnInterruptedSetUpLeftBeforeTheStartGoesAndNothingElse) {
  test::TempDir data;
  // Ages are seconds before now, so 3600 is an hour old and -5 lies five seconds ahead, which
  // keeps those files newer than the start time taken further down.
  const struct {
    const char* rel;
    time_t age;
    bool removed;
  } cases[] = {
      {"downloads/runtime.part", 3600, true},
      {"downloads/runtime.part03", 3600, true},
      {"downloads/ffmpeg.archive", 3600, true},
      {"runtime.tmp/bin/python3", 3600, true},
      {"ffmpeg.tmp/build/bin/ffmpeg", 3600, true},
      {"ffmpeg/.ffmpeg.new", 3600, true},
      {"models/diffusion_models/big.part", 3600, true},
      {"downloads/ffmpeg.part", -5, false},  // written after the start: a download under way
      {"models/loras/fresh.part", -5, false},
      {"models/diffusion_models/whole.safetensors", 3600, false},
      {"ffmpeg/ffmpeg", 3600, false},
      {"runtime/bin/python3", 3600, false},
      {"notes.part", 3600, false},  // not a model's
  };
  for (const auto& c : cases) data.write(c.rel, "x");
  for (const auto& c : cases) age(data / c.rel, c.age);
  // Creating the files stamped their folders with the current time, so the folders are aged once
  // the writing is done; otherwise the unpacking trees would look fresh.
  for (const char* folder :
       {"runtime.tmp", "runtime.tmp/bin", "ffmpeg.tmp", "ffmpeg.tmp/build", "ffmpeg.tmp/build/bin"})
    age(data / folder, 3600);
  // The question takes no folder, so the answer is kept outside this test's data and must be read
  // before the clearing that turns it true.
  EXPECT_FALSE(setup_was_interrupted());
  clear_interrupted_setup(data.path(), std::time(nullptr));
  for (const auto& c : cases) EXPECT_EQ(fs::exists(data / c.rel), !c.removed) << c.rel;
  EXPECT_FALSE(fs::exists(data / "runtime.tmp"));
  EXPECT_FALSE(fs::exists(data / "ffmpeg.tmp"));
  EXPECT_TRUE(setup_was_interrupted());
}

}  // namespace
}  // namespace zorv
