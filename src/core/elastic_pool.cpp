/*
 * Runs posted work on detached threads that share one queue and its counters under a single mutex.
 * Posting either starts a thread or wakes one, and workers take items from the front. The idle_
 * condition serves both wait_idle and the destructor.
 */
#include "core/elastic_pool.hpp"

#include <chrono>
#include <thread>

namespace zorv {

ElasticPool::ElasticPool(size_t max_threads) : max_threads_(max_threads) {}

ElasticPool::~ElasticPool() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  work_ready_.notify_all();
  // Detached threads cannot be joined, so their count is awaited; work still queued runs first.
  idle_.wait(lock, [&] { return threads_ == 0; });
}

void ElasticPool::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
  if (idle_threads_ < queue_.size() && threads_ < max_threads_) {
    ++threads_;
    std::thread([this] { worker(); }).detach();
  } else {
    work_ready_.notify_one();
  }
}

void ElasticPool::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void ElasticPool::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_threads_;
    const bool woke =
        work_ready_.wait_for(lock, std::chrono::seconds(30), [&] { return stopping_ || !queue_.empty(); });
    --idle_threads_;
    // A worker leaves after 30 seconds without work, or when stopping once the queue is drained.
    if (!woke || (stopping_ && queue_.empty())) break;
    auto work = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    work();
    // Destroys the captures without the lock, and before wait_idle can count the work as finished.
    work = nullptr;
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
  --threads_;
  idle_.notify_all();
}

// Leaked on purpose: detached workers may still be finishing when static destructors run.
ElasticPool& task_pool() {
  static auto* pool = new ElasticPool(64);
  return *pool;
}

ElasticPool& blocking_pool() {
  static auto* pool = new ElasticPool(128);
  return *pool;
}

}  // namespace zorv
