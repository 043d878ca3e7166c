/*
 * Collects events as JSON text under a lock and passes them to the page as one array per main-loop
 * turn, so a burst of emits costs one script call.
 */
#include "webshell/page_events.hpp"

#include "webshell/main_thread.hpp"
#include "webshell/page_function.hpp"

namespace zorv::webshell {

void PageEvents::attach(WebKitWebView* view) {
  view_ = view;
  // A delivery that ran before the view existed left scheduled_ set, so later emits post nothing;
  // this call sends the backlog and clears the flag.
  deliver();
}

void PageEvents::emit(std::string_view event, const Json& payload) {
  std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  queue_.emplace_back(std::string(event), std::move(text));
  if (scheduled_) return;
  scheduled_ = true;
  post_to_main([this] { deliver(); });
}

void PageEvents::deliver() {
  if (!view_) return;
  std::deque<std::pair<std::string, std::string>> batch;
  {
    // Queue and flag change under one lock, so a concurrent emit either joins this batch or posts
    // another delivery.
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    scheduled_ = false;
  }
  if (batch.empty()) return;
  // The batch travels as one JSON text argument; nothing from it is ever part of the script source.
  std::string text = "[";
  for (const auto& [name, payload] : batch) {
    // Two events become [["a",1],["b",2]]; a length above 1 means an element precedes.
    if (text.size() > 1) text += ',';
    text += '[';
    text += nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += ',';
    text += payload;
    text += ']';
  }
  text += ']';
  call_page_function(view_, "const d = window.__zorvShellDeliver; if (d) d(JSON.parse(batch));", {{"batch", text}});
}

}  // namespace zorv::webshell
