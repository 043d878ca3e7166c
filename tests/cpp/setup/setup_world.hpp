#pragma once
// A product home, a data folder and the environment that points the locators at them.
#include <filesystem>

#include "support/invoke.hpp"
#include "support/temp_dir.hpp"

namespace zorv::test {

struct SetupWorld {
  SetupWorld();

  TempDir dir;
  ScopedEnv env;
  Harness h;
  std::filesystem::path home;  // holds presets/presets.json
  std::filesystem::path data;  // not created: the setup commands make what they need

  /** Makes the data folder count as the engines' backend (marker and runtime python). */
  void install_fake_runtime(const std::string& version = "1");
};

}  // namespace zorv::test
