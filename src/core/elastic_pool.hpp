#pragma once
// A thread pool that grows when every worker is busy and lets idle workers go, so long-running
// command tasks (downloads, cloud polls) never starve short ones.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace zorv {

class ElasticPool {
 public:
  explicit ElasticPool(size_t max_threads);
  ~ElasticPool();
  ElasticPool(const ElasticPool&) = delete;
  ElasticPool& operator=(const ElasticPool&) = delete;

  /** Queues the work; it runs on a worker thread soon after. */
  void post(std::function<void()> work);

  /** Blocks until every posted piece of work has finished. */
  void wait_idle();

 private:
  void worker();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  size_t max_threads_;
  size_t threads_ = 0;
  size_t idle_threads_ = 0;
  size_t running_ = 0;
  bool stopping_ = false;
};

/** The two pools of the program: command tasks, and the blocking work they hand off. */
ElasticPool& task_pool();
ElasticPool& blocking_pool();

/** Runs work on the pool and waits for its result (called from a task). */
template <class F>
auto run_on(ElasticPool& pool, F&& f) -> decltype(f());

/** Runs blocking work on the blocking pool and waits for its result (called from a task). */
template <class F>
auto run_blocking(F&& f) -> decltype(f());

}  // namespace zorv

#include "core/elastic_pool_inl.hpp"
