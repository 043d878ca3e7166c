#pragma once
// While a render runs or the engine starts, the machine must not fall asleep.
#include "platform/inhibitor.hpp"

namespace zorv {

/** One pass of the loop: hold while a render, an export or the engine start runs, release once when none does. */
class KeepAwake {
 public:
  explicit KeepAwake(platform::SleepInhibitor& inhibitor) : inhibitor_(inhibitor) {}
  void pass();
  bool holding() const { return holding_; }

 private:
  platform::SleepInhibitor& inhibitor_;
  bool holding_ = false;
};

/** Starts the detached thread that runs a pass every 15 seconds, the first at once. */
void start_keep_awake_thread();

}  // namespace zorv
