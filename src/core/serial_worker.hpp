#pragma once
// One thread of its own that runs work one piece at a time, in the order posted. The synchronous
// commands run here, so their order and one-at-a-time guarantee hold while the window's main loop
// stays free. The thread lives until the program ends it on the way out: children it spawns with a
// parent-death signal are tied to the program, not to a thread that may retire.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zorv {

class SerialWorker {
 public:
  SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  /** Any thread: queues the work after everything posted before it. */
  void post(std::function<void()> work);

  /**
   * On the way out, before the objects the work uses go: lets the running piece finish, drops what
   * has not begun and whatever is posted later, and waits for the thread to end.
   */
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last, so it starts once the members it reads are made
};

/** The program's one serial worker, started on first use; the program stops it as it ends. */
SerialWorker& serial_worker();

}  // namespace zorv
