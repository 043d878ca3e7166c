#include "engine/engine_launch.hpp"

#include <utility>

#include "platform/engine_groups.hpp"

namespace zorv {

Result<platform::Child> launch_engine(platform::SpawnOptions options) {
  options.stdin_mode = platform::Stdio::Null;
  options.die_with_parent = true;
  return platform::spawn_tied(std::move(options));
}

void end_engine(platform::Child& child) {
  child.kill_group();
  child.wait();
}

}  // namespace zorv
