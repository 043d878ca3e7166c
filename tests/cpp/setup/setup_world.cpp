/*
 * Fills in the home and environment for setup tests, leaving the data folder uncreated.
 */
#include "setup_world.hpp"

#include "shell/locators.hpp"

namespace zorv::test {

SetupWorld::SetupWorld() : home(dir / "home"), data(dir / "data") {
  dir.write("home/presets/presets.json", "{}");
  // ZORV_BACKEND is unset so that a value inherited from the caller cannot affect the tests.
  env.set("ZORV_TOL_HOME", home.string()).set("ZORV_DATA", data.string()).set("ZORV_BACKEND", std::nullopt);
}

void SetupWorld::install_fake_runtime(const std::string& version) {
  dir.write("data/runtime.ready", version);
  dir.write(std::filesystem::path("data/runtime") / kRuntimePython, "#!/bin/sh\n");
}

}  // namespace zorv::test
