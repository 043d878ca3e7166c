#pragma once
#include <cstddef>
#include <functional>

#include "core/result.hpp"

namespace zorv {

/** Runs `work` on a new thread with a stack of `stack_bytes` and waits for it; fails when the thread cannot start. */
Result<void> run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& work);

}  // namespace zorv
