/*
 * Hands a callable to a pool and blocks the caller until its result arrives.
 */
#pragma once
#include <exception>
#include <future>
#include <memory>
#include <utility>

namespace zorv {

template <class F>
auto run_on(ElasticPool& pool, F&& f) -> decltype(f()) {
  using R = decltype(f());
  // Shared because std::function needs a copyable callable; an exception is kept and rethrown by
  // get().
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
  auto future = task->get_future();
  pool.post([task] { (*task)(); });
  return future.get();
}

template <class F>
auto run_blocking(F&& f) -> decltype(f()) {
  return run_on(blocking_pool(), std::forward<F>(f));
}

}  // namespace zorv
