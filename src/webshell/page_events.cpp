#include "webshell/page_events.hpp"

#include <webkit2/webkit2.h>

#include "webshell/main_thread.hpp"

namespace zorv::webshell {

void PageEvents::attach(WebKitWebView* view) {
  view_ = view;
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
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    scheduled_ = false;
  }
  if (batch.empty()) return;
  // The batch travels as one JSON text argument; nothing from it is ever part of the script source.
  std::string text = "[";
  for (const auto& [name, payload] : batch) {
    if (text.size() > 1) text += ',';
    text += '[';
    text += nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += ',';
    text += payload;
    text += ']';
  }
  text += ']';
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "batch", g_variant_new_string(text.c_str()));
  static constexpr char body[] = "const d = window.__zorvShellDeliver; if (d) d(JSON.parse(batch));";
  webkit_web_view_call_async_javascript_function(view_, body, -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

}  // namespace zorv::webshell
