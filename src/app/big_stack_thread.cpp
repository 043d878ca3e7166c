/*
 * Runs work on a POSIX thread, since std::thread offers no way to choose the stack size, and
 * blocks the caller until that work ends.
 */
#include "app/big_stack_thread.hpp"

#include <pthread.h>

#include "platform/os_failure.hpp"

namespace zorv {
namespace {

void* thread_main(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

// The system's wording goes to the detail; the table's sentences are about files, not threads.
Failure thread_failure(int error_number) {
  Failure failure =
      fail(platform::os_failure_kind(error_number), "", "The studio could not start a thread of its own.");
  failure.detail = platform::os_error_detail(error_number);
  return failure;
}

}  // namespace

Result<void> run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr)) return thread_failure(e);
  pthread_t thread;
  int e = pthread_attr_setstacksize(&attr, stack_bytes);
  // The thread receives the address of the caller's function, not a copy, which holds because the
  // join below comes before the return. The const dropped for the void pointer is put back in
  // thread_main.
  if (e == 0) e = pthread_create(&thread, &attr, thread_main, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (e) return thread_failure(e);
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace zorv
