#include "core/serial_worker.hpp"

namespace zorv {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

void SerialWorker::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void SerialWorker::stop() {
  std::deque<std::function<void()>> dropped;  // destroyed after the lock, in case a capture posts again
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  ready_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SerialWorker::run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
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
  static auto& worker = *new SerialWorker();  // never destroyed: work may still post to it as the process ends
  return worker;
}

}  // namespace zorv
