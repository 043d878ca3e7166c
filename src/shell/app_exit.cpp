#include "shell/app_exit.hpp"

#include <optional>

#include "platform/engine_groups.hpp"
#include "shell/power_plan.hpp"

namespace zorv {
namespace {

// Takes the child out under the lock and kills it after, so the lock is never held while signalling.
template <class Slot>
void kill_taken(Slot& slot) {
  std::optional<platform::Child> child;
  {
    std::lock_guard lock(slot.mutex);
    child.swap(slot.child);
  }
  if (child) child->kill_group();
}

}  // namespace

void stop_engines_at_exit(AppState& state) {
  kill_taken(state.engine);
  kill_taken(state.native_engine);
  platform::kill_engine_groups();  // also engines released from their slot by a later start
}

void run_exit_cleanup(AppState& state) {
  stop_engines_at_exit(state);
  restore_power_plan(state.power_plan);
}

}  // namespace zorv
