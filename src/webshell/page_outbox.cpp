#include "webshell/page_outbox.hpp"

#include <webkit2/webkit2.h>

#include "webshell/main_thread.hpp"

namespace zorv::webshell {
namespace {

// Written straight after what `out` holds, so a large answer's text is made once.
void append_json(std::string& out, const Json& value) {
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                            nlohmann::json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}

// Kinds of batch entries, as the shell's script reads them.
constexpr char kAnswerEntry = '0';
constexpr char kEventEntry = '1';

std::string entry(char kind, std::string_view name, const Json& value) {
  std::string out = ",[";
  out += kind;
  out += ',';
  append_json(out, Json(std::string(name)));
  out += ',';
  append_json(out, value);
  out += ']';
  return out;
}

// The batch is handed to the page function as it is, without a copy: the variant owns the text.
GVariant* take_as_variant(std::string text) {
  auto* owned = new std::string(std::move(text));
  return g_variant_new_from_data(
      G_VARIANT_TYPE_STRING, owned->c_str(), owned->size() + 1, TRUE,
      [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
}

}  // namespace

Json call_outcome(const Answer& answer) {
  // An error's text travels as JSON too, so it reaches the page whole whatever bytes it holds, with the
  // kind the page decides by and the item it is about when it has them.
  if (answer) return Json{{"value", *answer}};
  const Failure& failure = answer.failure();
  Json outcome{{"error", failure.text}};
  if (failure.kind != FailureKind::other || !failure.item.empty()) {
    outcome["kind"] = failure_kind_name(failure.kind);
    outcome["item"] = failure.item;
  }
  return outcome;
}

void PageOutbox::attach(WebKitWebView* view) {
  view_ = view;
  deliver();
}

void PageOutbox::emit(std::string_view event, const Json& payload) { queue(entry(kEventEntry, event, payload)); }

void PageOutbox::settle(std::string_view call_id, const Json& outcome) { queue(entry(kAnswerEntry, call_id, outcome)); }

void PageOutbox::queue(std::string text) {
  std::lock_guard lock(mutex_);
  if (batch_.empty())
    batch_ = std::move(text);
  else
    batch_ += text;
  if (scheduled_) return;
  scheduled_ = true;
  post_to_main([self = shared_from_this()] { self->deliver(); });
}

void PageOutbox::deliver() {
  if (!view_) return;
  std::string batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(batch_);
    scheduled_ = false;
  }
  if (batch.empty()) return;
  batch[0] = '[';  // the first element's comma
  batch += ']';
  // Only the argument carries data; nothing from it is ever part of the script's source. The page
  // that made a call may be gone (reloaded): its successor knows no such id.
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert_value(&dict, "batch", take_as_variant(std::move(batch)));
  webkit_web_view_call_async_javascript_function(
      view_, "const d = window.__zorvShellDeliver; if (d) d(JSON.parse(batch));", -1, g_variant_dict_end(&dict),
      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace zorv::webshell
