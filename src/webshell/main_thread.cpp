#include "webshell/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace zorv::webshell {
namespace {

std::atomic<std::thread::id> main_thread_id{};

gboolean run_once(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  try {
    (*work)();
  } catch (...) {
    // Nothing may unwind into GLib; a failing item must not take the loop down.
    g_warning("main-loop work failed with an exception");
  }
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void post_to_main(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)), destroy_work);
}

}  // namespace zorv::webshell
