#include "webshell/command_channel.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>

#include "core/text.hpp"
#include "webshell/app_scheme.hpp"
#include "webshell/call_arguments.hpp"
#include "webshell/init_script.hpp"

namespace zorv::webshell {
namespace {

constexpr const char* kRefusedText = "The command channel refused this call.";

using ValueRef = std::unique_ptr<JSCValue, decltype(&g_object_unref)>;

ValueRef property(JSCValue* object, const char* name) {
  return ValueRef(jsc_value_is_object(object) ? jsc_value_object_get_property(object, name) : nullptr, g_object_unref);
}

std::optional<std::string> text_of(JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return std::nullopt;
  char* text = jsc_value_to_string(value);
  std::optional<std::string> out = text ? std::optional<std::string>(text) : std::nullopt;
  g_free(text);
  return out;
}

// The page's script sends the arguments as JSON text with its length, so the message's small parts
// are read without converting a large upload on the window's loop.
PageMessage read_page_message(JSCValue* value) {
  PageMessage message;
  message.key = text_of(property(value, "key").get());
  message.kind = text_of(property(value, "kind").get());
  message.name = text_of(property(value, "name").get());
  const ValueRef size = property(value, "size");
  if (size && jsc_value_is_number(size.get()) && jsc_value_to_double(size.get()) > 0)
    message.args_length = static_cast<uint64_t>(jsc_value_to_double(size.get()));
  auto args = std::make_shared<ValueRef>(property(value, "args"));
  message.args_text = [args] { return text_of(args->get()); };
  message.call_id = text_of(property(value, "id").get());
  return message;
}

// The message's own reply only ever carries a refusal, given at once: a value would have to be made
// in the message's script context, which WebKit may have dropped by the time a command answers.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  auto& channel = *static_cast<CommandChannel*>(self);
  const PageMessage message = read_page_message(value);
  const auto respond = channel.responder_for(message);
  if (!respond) {
    webkit_script_message_reply_return_error_message(reply, kRefusedText);
    return TRUE;
  }
  try {
    channel.receive(message, *respond);
  } catch (const std::exception& e) {
    respond->answer(fail(e.what()));
  }
  return TRUE;
}

// The ids the shell's script gives its calls: short, of digits, small letters and dots.
bool is_call_id(const std::string& id) {
  const auto allowed = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.'; };
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), allowed);
}

Failure too_large(uint64_t size, uint64_t limit) {
  const auto [shown_size, shown_limit] = size_texts_apart(size, limit);
  return fail("This call is too large for the program: " + shown_size + ", more than the " + shown_limit +
              " a call may carry.");
}

}  // namespace

CommandChannel::CommandChannel(std::string key, CommandHandler commands, OpHandler ops, uint64_t args_limit)
    : key_(std::move(key)), commands_(std::move(commands)), ops_(std::move(ops)), args_limit_(args_limit) {}

void CommandChannel::attach(WebKitUserContentManager* manager, std::string_view media_base) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
  const std::string script = shell_init_script(kAppOrigin, key_, media_base);
  const std::string allow = std::string(kAppOrigin) + "/*";
  const char* const allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
}

void CommandChannel::answer_into(WebKitWebView* view) { answers_->attach(view); }

bool CommandChannel::from_app_page(const PageMessage& message) const { return message.key && *message.key == key_; }

std::optional<Responder> CommandChannel::responder_for(const PageMessage& message) const {
  if (!from_app_page(message) || !message.call_id || !is_call_id(*message.call_id)) return std::nullopt;
  return answers_->responder(*message.call_id);
}

void CommandChannel::receive(const PageMessage& message, const Responder& respond) {
  // Only the app page's top frame has the key; anything else is refused unread.
  if (!from_app_page(message) || !message.kind || !message.name ||
      (*message.kind != "invoke" && *message.kind != "op")) {
    respond.answer(fail(kRefusedText));
    return;
  }
  if (message.args_length > args_limit_) {
    respond.answer(too_large(message.args_length, args_limit_));
    return;
  }
  auto text = message.args_text ? message.args_text() : std::nullopt;
  if (!text) {
    respond.answer(fail(kRefusedText));
    return;
  }
  if (text->size() > args_limit_) {
    respond.answer(too_large(text->size(), args_limit_));
    return;
  }
  Call call;
  call.name = *message.name;
  if (*message.kind == "op") {
    // The shell's operations carry a few small values and answer at once.
    if (auto read = read_call_arguments(*text, call); !read) {
      respond.answer(read.failure());
      return;
    }
    respond.answer(ops_(call.name, call.payload));
    return;
  }
  call.read_payload = [text = std::make_shared<const std::string>(std::move(*text))](Call& c) {
    return read_call_arguments(*text, c);
  };
  commands_(std::move(call), respond);
}

}  // namespace zorv::webshell
