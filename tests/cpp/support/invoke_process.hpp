#pragma once
// build/zorv-invoke as a program of its own, fed one command line at a time, so that a test can
// kill it outright mid-command (no clean-up of ours runs) or let it end normally.
#include <string>

#include "platform/process.hpp"

namespace zorv::test {

class InvokeProcess {
 public:
  /** Started with its standard output discarded and its errors shown; throws when it cannot start. */
  InvokeProcess();
  ~InvokeProcess();
  InvokeProcess(const InvokeProcess&) = delete;
  InvokeProcess& operator=(const InvokeProcess&) = delete;

  /** One command line (the newline is added). */
  void send(const std::string& line);
  /** The signal (SIGKILL: killed outright), then waits for it. */
  void end(int signo);
  /** Closes its input, its normal way out, and waits for it. */
  void finish();

 private:
  platform::Child child_;
  int input_ = -1;
  bool ended_ = false;
};

}  // namespace zorv::test
