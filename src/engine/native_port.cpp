#include "engine/native_port.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "engine/engine_launch.hpp"
#include "media/output_folder.hpp"
#include "platform/port_owner.hpp"
#include "platform/port_probe.hpp"
#include "platform/process.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

// An engine this studio's program starts is told its output folder on its command line.
bool serves_our_output(uint32_t pid) {
  const auto backend = backend_dir();
  if (!backend) return false;
  const auto args = platform::process_arguments(pid);
  const std::string output = engine_output_dir(*backend).string();
  const auto flag = std::find(args.begin(), args.end(), "--output");
  return flag != args.end() && std::next(flag) != args.end() && *std::next(flag) == output;
}

// The listener when it is an engine an earlier start of this user left.
std::optional<uint32_t> earlier_engine() {
  const auto pid = platform::find_loopback_listener_pid(NATIVE_ENGINE_PORT);
  if (!pid || platform::process_user(*pid) != platform::current_user_id() || !serves_our_output(*pid))
    return std::nullopt;
  return pid;
}

}  // namespace

bool own_engine_listens(NativeEngine& slot) {
  std::lock_guard lock(slot.mutex);
  // An ended child is not reaped until the slot lets it go, so its id cannot name another process.
  return slot.child && !slot.child->try_wait() &&
         platform::loopback_listener_in_group(NATIVE_ENGINE_PORT, slot.child->pid());
}

NativePortHolder native_port_holder(NativeEngine& slot) {
  if (own_engine_listens(slot)) return NativePortHolder::own;
  if (!platform::loopback_port_open(NATIVE_ENGINE_PORT)) return NativePortHolder::closed;
  return earlier_engine() ? NativePortHolder::earlier : NativePortHolder::other;
}

Failure native_port_taken() {
  const std::string port = std::to_string(NATIVE_ENGINE_PORT);
  return fail(FailureKind::busy, port,
              "Port " + port + " is in use by another program, so the Zorv Engine cannot start.");
}

bool stop_earlier_engine() {
  if (const auto pid = earlier_engine()) platform::kill_process_tree(*pid);
  return wait_for_port_to_close(NATIVE_ENGINE_PORT);
}

}  // namespace zorv
