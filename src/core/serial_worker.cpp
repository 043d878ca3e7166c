#include "core/serial_worker.hpp"

#include <thread>

namespace zorv {

SerialWorker::SerialWorker() {
  std::thread([this] { run(); }).detach();
}

void SerialWorker::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void SerialWorker::run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !queue_.empty(); });
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      work();
    } catch (...) {
      // The dispatcher answers every failure itself; nothing may end the worker.
    }
  }
}

SerialWorker& serial_worker() {
  static auto& worker = *new SerialWorker();  // never destroyed: its thread runs until the process ends
  return worker;
}

}  // namespace zorv
