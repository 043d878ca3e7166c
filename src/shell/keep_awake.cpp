/*
 * Holds off system sleep while work runs or an engine starts, by checking the shared flags every
 * 15 seconds on a detached thread. A change can therefore take that long to be noticed.
 */
#include "shell/keep_awake.hpp"

#include <chrono>
#include <thread>

#include "shell/app_state.hpp"

namespace zorv {

void KeepAwake::pass() {
  if (work_running() || ENGINE_STARTING.load()) {
    inhibitor_.hold();
    holding_ = true;
  } else if (holding_) {
    // Reached only on the first idle pass after a hold, so release is not repeated.
    inhibitor_.release();
    holding_ = false;
  }
}

void start_keep_awake_thread() {
  std::thread([] {
    auto inhibitor = platform::make_system_sleep_inhibitor();
    KeepAwake keep_awake(*inhibitor);
    for (;;) {
      keep_awake.pass();
      std::this_thread::sleep_for(std::chrono::seconds(15));
    }
  }).detach();
}

}  // namespace zorv
