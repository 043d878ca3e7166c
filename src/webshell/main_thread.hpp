#pragma once
// Work handed to the GTK main loop from any thread.
#include <functional>

namespace zorv::webshell {

/** Remembers the calling thread as the main (event-loop) thread; called once before the loop runs. */
void mark_main_thread();
bool on_main_thread();

/** Queues work for the main loop; it never runs inline, and items run in the order queued. */
void post_to_main(std::function<void()> work);

}  // namespace zorv::webshell
