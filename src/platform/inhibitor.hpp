#pragma once
// Keeps the machine from sleeping while held (logind's idle:sleep inhibitor on Linux).
#include <memory>

namespace zorv::platform {

class SleepInhibitor {
 public:
  virtual ~SleepInhibitor() = default;
  /** Takes the inhibitor when it is not already held; silently nothing where there is no system bus. */
  virtual void hold() = 0;
  virtual void release() = 0;
};

std::unique_ptr<SleepInhibitor> make_system_sleep_inhibitor();

}  // namespace zorv::platform
