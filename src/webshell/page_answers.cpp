#include "webshell/page_answers.hpp"

#include <webkit2/webkit2.h>

#include "webshell/main_thread.hpp"

namespace zorv::webshell {

void PageAnswers::attach(WebKitWebView* view) { view_ = view; }

Responder PageAnswers::responder(std::string call_id) {
  return Responder([self = shared_from_this(), id = std::move(call_id)](const Answer& answer) {
    // An error's text travels as JSON too, so it reaches the page whole whatever bytes it holds.
    const Json outcome = answer ? Json{{"value", *answer}} : Json{{"error", answer.error()}};
    std::string json = outcome.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (on_main_thread()) {
      self->settle(id, json);
    } else {
      post_to_main([self, id, json = std::move(json)] { self->settle(id, json); });
    }
  });
}

void PageAnswers::settle(const std::string& call_id, const std::string& outcome) {
  if (!view_) return;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "id", g_variant_new_string(call_id.c_str()));
  g_variant_dict_insert_value(&args, "outcome", g_variant_new_string(outcome.c_str()));
  // The page that made the call may be gone (reloaded): its successor knows no such id.
  static constexpr char body[] = "const s = window.__zorvShellSettle; if (s) s(id, JSON.parse(outcome));";
  webkit_web_view_call_async_javascript_function(view_, body, -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

}  // namespace zorv::webshell
