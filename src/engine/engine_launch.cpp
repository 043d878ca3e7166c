/*
 * Spawns an engine child, ends it and waits for its port to close, as the steps of a start and a
 * stop.
 */
#include "engine/engine_launch.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "platform/engine_groups.hpp"
#include "platform/port_probe.hpp"

namespace zorv {
namespace {

// "Permission denied (os error 13)" as a clause: "permission denied".
std::string as_clause(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

}  // namespace

Result<platform::Child> launch_engine(platform::SpawnOptions options) {
  options.stdin_mode = platform::Stdio::Null;
  options.die_with_parent = true;
  // Copied now because the options are moved into the spawn and the failure text still needs the
  // path.
  const std::string python = options.program;
  auto child = platform::spawn_tied(std::move(options));
  if (!child)
    return fail(child.kind(), python,
                "Could not start the engine's Python at " + python + ": " + as_clause(child.error()));
  return child;
}

void end_engine(platform::Child& child) {
  // The kill comes first: the wait returns only once the process has ended.
  child.kill_group();
  child.wait();
}

bool wait_for_port_to_close(int port) {
  // Probes before it sleeps, so a closed port costs no delay; 40 pauses of 250 ms make 10 seconds.
  for (int i = 0; i < 40; ++i) {
    if (!platform::loopback_port_open(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

}  // namespace zorv
