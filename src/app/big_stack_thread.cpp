#include "app/big_stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace zorv {
namespace {

void* thread_main(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Result<void> run_on_thread_with_stack(size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr)) return fail(std::strerror(e));
  pthread_t thread;
  int e = pthread_attr_setstacksize(&attr, stack_bytes);
  if (e == 0) e = pthread_create(&thread, &attr, thread_main, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (e) return fail(std::strerror(e));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace zorv
