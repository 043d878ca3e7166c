#pragma once
// One thread of its own that runs work one piece at a time, in the order posted. The synchronous
// commands run here, so their order and one-at-a-time guarantee hold while the window's main loop
// stays free. The thread lives as long as the process: children it spawns with a parent-death
// signal are tied to the program, not to a thread that may retire.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace zorv {

class SerialWorker {
 public:
  SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  /** Any thread: queues the work after everything posted before it. */
  void post(std::function<void()> work);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

/** The program's one serial worker, started on first use and never stopped. */
SerialWorker& serial_worker();

}  // namespace zorv
