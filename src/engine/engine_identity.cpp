/*
 * Tells this backend's engine from other programs: the port gives a process, whose executable and
 * working folder must both match the expected ones.
 */
#include "engine/engine_identity.hpp"

#include <system_error>

#include "platform/port_owner.hpp"
#include "shell/app_state.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

bool same_file(const std::optional<fs::path>& seen, const fs::path& expected) {
  if (!seen) return false;
  std::error_code ec;
  // Only the expected side has its links resolved here; a path that does not exist fails, which
  // counts as no match.
  const auto canonical = fs::canonical(expected, ec);
  return !ec && *seen == canonical;
}

}  // namespace

std::optional<uint32_t> find_port_owner_pid() { return platform::find_loopback_listener_pid(ENGINE_PORT); }

bool is_runtime_python_pid(uint32_t pid) {
  const auto backend = backend_dir();
  if (!backend) return false;
  return same_file(platform::process_executable(pid), *backend / "runtime" / kRuntimePython) &&
         same_file(platform::process_working_dir(pid), *backend / "ComfyUI");
}

}  // namespace zorv
