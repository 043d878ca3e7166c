#include "engine/engine_launch.hpp"

#include "platform/engine_groups.hpp"

namespace zorv {

Result<platform::Child> launch_engine(platform::SpawnOptions options) {
  options.stdin_mode = platform::Stdio::Null;
  options.own_process_group = true;
  options.die_with_parent = true;
  options.before_exec = platform::register_engine_group;
  return platform::Child::spawn(options);
}

void end_engine(platform::Child& child) {
  child.kill_group();
  child.wait();
}

}  // namespace zorv
