#pragma once
#include <exception>
#include <future>
#include <memory>
#include <utility>

namespace zorv {

template <class F>
auto run_blocking(F&& f) -> decltype(f()) {
  using R = decltype(f());
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
  auto future = task->get_future();
  blocking_pool().post([task] { (*task)(); });
  return future.get();
}

}  // namespace zorv
