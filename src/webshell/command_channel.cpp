#include "webshell/command_channel.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <thread>

#include "core/text.hpp"
#include "shell/app_log.hpp"
#include "webshell/app_scheme.hpp"
#include "webshell/call_arguments.hpp"
#include "webshell/init_script.hpp"
#include "webshell/main_thread.hpp"

namespace zorv::webshell {
namespace {

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An answer given while the message is being handled goes back on the message's own reply; one given
// later goes into the page by the call's id.
class AnswerNow {
 public:
  bool take(const Answer& answer) {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    answer_ = answer;
    return true;
  }
  std::optional<Answer> close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    return std::move(answer_);
  }

 private:
  std::mutex mutex_;
  bool open_ = true;
  std::optional<Answer> answer_;
};

// WebKit carries a reply's error text to the page as it is, while a value is first made a script
// value here and again in the page, which costs more than the whole trip; so an answer given at once
// travels as its JSON text in that error text, which the shell's script reads. That text is valid
// UTF-8 without NULs, as JSON text with replaced bytes always is.
void reply_with(WebKitScriptMessageReply* reply, const Answer& answer) {
  webkit_script_message_reply_return_error_message(reply, json_text(call_outcome(answer)).c_str());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  auto& channel = *static_cast<CommandChannel*>(self);
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  PageMessage message = text ? read_page_message(text) : PageMessage{};
  g_free(text);
  const auto later = channel.responder_for(message);
  if (!later) {
    webkit_script_message_reply_return_error_message(reply, kCallRefusedText);
    return TRUE;
  }
  auto now = std::make_shared<AnswerNow>();
  const Responder respond([now, later = *later](const Answer& answer) {
    if (!now->take(answer)) later.answer(answer);
  });
  try {
    channel.receive(std::move(message), respond);
  } catch (const std::exception& e) {
    // A library's own wording is for the log, not the user.
    append_app_log(std::string("command channel: ") + e.what());
    respond.answer(fail(FailureKind::other, "", "The studio could not take this call; the app log has the details."));
  }
  if (auto answer = now->close()) reply_with(reply, *answer);
  return TRUE;
}

// The ids the shell's script gives its calls: short, of digits, small letters and dots.
bool is_call_id(const std::string& id) {
  const auto allowed = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.'; };
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), allowed);
}

// A request of the page, held until it is answered on the main thread.
struct HeldRequest {
  explicit HeldRequest(WebKitURISchemeRequest* r) : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  HeldRequest(const HeldRequest&) = delete;
  HeldRequest& operator=(const HeldRequest&) = delete;
  ~HeldRequest() {
    if (on_main_thread()) {
      g_object_unref(request);
    } else {
      post_to_main([r = request] { g_object_unref(r); });
    }
  }
  WebKitURISchemeRequest* request;
};

void finish_with_json(WebKitURISchemeRequest* request, std::string text) {
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The call's answer is the response's body, whatever thread answers.
Responder body_responder(WebKitURISchemeRequest* request) {
  auto held = std::make_shared<HeldRequest>(request);
  return Responder([held](const Answer& answer) {
    post_to_main(
        [held, text = json_text(call_outcome(answer))]() mutable { finish_with_json(held->request, std::move(text)); });
  });
}

std::optional<uint64_t> header_number(SoupMessageHeaders* headers, const char* name) {
  const char* text = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!text) return std::nullopt;
  uint64_t value = 0;
  const char* end = text + std::char_traits<char>::length(text);
  const auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// Up to `limit` + 1 bytes of the body: one more than the limit says it is too large.
std::optional<std::string> read_body(GInputStream* body, uint64_t limit, std::optional<uint64_t> size) {
  std::string text;
  if (size) text.reserve(static_cast<size_t>(std::min(*size, limit) + 1));
  constexpr size_t kChunk = size_t(1) << 20;
  for (;;) {
    const size_t at = text.size();
    text.resize(at + kChunk);
    const gssize got = g_input_stream_read(body, text.data() + at, kChunk, nullptr, nullptr);
    if (got < 0) return std::nullopt;
    text.resize(at + static_cast<size_t>(got));
    if (got == 0 || text.size() > limit) return text;
  }
}

// A header's percent-encoded UTF-8 text; none for an escape that is not one.
std::optional<std::string> percent_decoded(const char* text) {
  char* decoded = g_uri_unescape_string(text, nullptr);
  if (!decoded) return std::nullopt;
  std::string out(decoded);
  g_free(decoded);
  return out;
}

// "<call id> <offset>" and the arguments of one part; none when either cannot be read.
std::optional<UploadParts::Part> upload_part(const char* args, const char* where, std::optional<uint64_t> size) {
  auto text = args ? percent_decoded(args) : std::nullopt;
  const std::string_view at = where ? where : "";
  const size_t space = at.find(' ');
  if (!text || !size || space == std::string_view::npos) return std::nullopt;
  UploadParts::Part part;
  part.call_id = std::string(at.substr(0, space));
  const std::string_view offset = at.substr(space + 1);
  const auto [end, error] = std::from_chars(offset.data(), offset.data() + offset.size(), part.offset);
  if (error != std::errc() || end != offset.data() + offset.size() || !is_call_id(part.call_id)) return std::nullopt;
  part.args = std::move(*text);
  part.size = *size;
  return part;
}

}  // namespace

PageMessage read_page_message(std::string_view text) {
  PageMessage message;
  std::optional<std::string>* lines[] = {&message.key, &message.call_id, &message.kind, &message.args};
  for (auto* line : lines) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return message;
    *line = std::string(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  message.name = std::string(text);
  return message;
}

Failure call_too_large(uint64_t size, uint64_t limit) {
  const auto [shown_size, shown_limit] = size_texts_apart(size, limit);
  return fail(FailureKind::too_large, "",
              "The data sent (" + shown_size + ") is larger than the " + shown_limit + " the studio accepts.");
}

CommandChannel::CommandChannel(std::string key, CommandHandler commands, OpHandler ops,
                               std::shared_ptr<PageOutbox> outbox, CommandNames known, CallLimits limits)
    : key_(std::move(key)),
      commands_(std::move(commands)),
      ops_(std::move(ops)),
      outbox_(std::move(outbox)),
      known_(known.begin(), known.end()),
      names_json_(Json(std::move(known)).dump()),
      limits_(limits),
      uploads_(limits.body) {}

void CommandChannel::attach(WebKitUserContentManager* manager, std::string_view media_base) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
  const std::string script =
      shell_init_script({kAppOrigin, key_, media_base, kBodyPath, names_json_, limits_.message, limits_.body});
  const std::string allow = std::string(kAppOrigin) + "/*";
  const char* const allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
}

bool CommandChannel::from_app_page(const PageMessage& message) const { return message.key && *message.key == key_; }

std::optional<Responder> CommandChannel::responder_for(const PageMessage& message) const {
  if (!from_app_page(message) || !message.call_id || !is_call_id(*message.call_id)) return std::nullopt;
  return Responder(
      [outbox = outbox_, id = *message.call_id](const Answer& answer) { outbox->settle(id, call_outcome(answer)); });
}

void CommandChannel::receive(PageMessage message, const Responder& respond) {
  // Only the app page's top frame has the key; anything else is refused unread.
  if (!from_app_page(message) || !message.kind || !message.name || !message.args ||
      (*message.kind != "invoke" && *message.kind != "op")) {
    respond.answer(call_refused());
    return;
  }
  if (message.args->size() > limits_.message) {
    respond.answer(call_too_large(message.args->size(), limits_.message));
    return;
  }
  const bool invoke = *message.kind == "invoke";
  Call call;
  call.name = std::move(*message.name);
  if (invoke && !is_command(call.name)) {
    commands_(std::move(call), respond);  // the handler names it unknown
    return;
  }
  if (!invoke) {
    // The shell's operations carry a few small values and answer at once.
    if (auto read = read_call_arguments(*message.args, call); !read) {
      respond.answer(read.failure());
      return;
    }
    respond.answer(ops_(call.name, call.payload));
    return;
  }
  dispatch(std::move(call), std::make_shared<const std::string>(std::move(*message.args)), respond);
}

void CommandChannel::dispatch(Call call, std::shared_ptr<const std::string> args, const Responder& respond) {
  call.read_payload = [args = std::move(args)](Call& c) { return read_call_arguments(*args, c); };
  commands_(std::move(call), respond);
}

void CommandChannel::receive_body(WebKitURISchemeRequest* request) {
  const Responder respond = body_responder(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* key = headers ? soup_message_headers_get_one(headers, "X-Zorv-Key") : nullptr;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (!key || key != key_ || !method || std::string_view(method) != "POST" || !path.starts_with(kBodyPath)) {
    respond.answer(call_refused());
    return;
  }
  Call call;
  call.name = path.substr(std::char_traits<char>::length(kBodyPath));
  if (!is_command(call.name)) {
    commands_(std::move(call), respond);  // the handler names it unknown, its body unread
    return;
  }
  const auto size = header_number(headers, "X-Zorv-Size");
  if (size && *size > limits_.body) {
    respond.answer(call_too_large(*size, limits_.body));
    return;
  }
  // A part of a file the page sends comes with the call's arguments in a header, and which call
  // and where in it the part starts in another.
  std::optional<UploadParts::Part> part;
  if (const char* args = soup_message_headers_get_one(headers, "X-Zorv-Args")) {
    part = upload_part(args, soup_message_headers_get_one(headers, "X-Zorv-Part"), size);
    if (!part) {
      respond.answer(call_refused());
      return;
    }
    if (part->args.size() > limits_.message) {
      respond.answer(call_too_large(part->args.size(), limits_.message));
      return;
    }
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) {
    respond.answer(call_refused());
    return;
  }
  // The body is read on a thread of its own; only the handing on comes back to the window's loop.
  std::thread([this, body, call = std::move(call), part = std::move(part), respond, size,
               limit = limits_.body]() mutable {
    auto text = read_body(body, limit, size);
    post_to_main(
        [this, body, call = std::move(call), part = std::move(part), respond, limit, text = std::move(text)]() mutable {
          g_object_unref(body);
          if (!text) {
            respond.answer(call_refused());
          } else if (text->size() > limit) {
            respond.answer(call_too_large(text->size(), limit));
          } else if (part) {
            part->name = call.name;
            part->bytes = std::move(*text);
            take_part(std::move(call), std::move(*part), respond);
          } else {
            dispatch(std::move(call), std::make_shared<const std::string>(std::move(*text)), respond);
          }
        });
  }).detach();
}

void CommandChannel::take_part(Call call, UploadParts::Part part, const Responder& respond) {
  auto taken = uploads_.take(std::move(part));
  if (!taken) {
    respond.answer(taken.failure());
  } else if (!*taken) {
    respond.answer(Json(nullptr));  // the page sends the next part
  } else {
    call.body = std::make_shared<const std::string>(std::move((*taken)->bytes));
    dispatch(std::move(call), std::make_shared<const std::string>(std::move((*taken)->args)), respond);
  }
}

}  // namespace zorv::webshell
