#include "shell/app_exit.hpp"

namespace zorv {

void stop_engines_at_exit(AppState& state) {
  {
    std::lock_guard lock(state.engine.mutex);
    if (state.engine.child) state.engine.child->kill_group();
  }
  {
    std::lock_guard lock(state.native_engine.mutex);
    if (state.native_engine.child) state.native_engine.child->kill_group();
  }
}

}  // namespace zorv
