#include "webshell/page_answers.hpp"

#include "webshell/main_thread.hpp"
#include "webshell/page_function.hpp"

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
  // The page that made the call may be gone (reloaded): its successor knows no such id.
  call_page_function(view_, "const s = window.__zorvShellSettle; if (s) s(id, JSON.parse(outcome));",
                     {{"id", call_id}, {"outcome", outcome}});
}

}  // namespace zorv::webshell
