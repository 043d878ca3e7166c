#include "webshell/command_channel.hpp"

#include <webkit2/webkit2.h>

#include <memory>

#include "core/text.hpp"
#include "webshell/call_arguments.hpp"
#include "webshell/main_thread.hpp"

namespace zorv::webshell {
namespace {

constexpr const char* kRefusedText = "The command channel refused this call.";

// Holds the page's pending reply; released on the main thread, where WebKit objects live.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

void settle(PendingReply& pending, const Answer& answer) {
  if (!answer) {
    webkit_script_message_reply_return_error_message(pending.reply, answer.error().c_str());
    return;
  }
  const std::string text = answer->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  JSCValue* value = jsc_value_new_from_json(pending.context, text.c_str());
  if (!value) {
    webkit_script_message_reply_return_error_message(pending.reply, "The answer could not be passed to the page.");
    return;
  }
  webkit_script_message_reply_return_value(pending.reply, value);
  g_object_unref(value);
}

Responder responder_for(WebKitScriptMessageReply* reply, JSCValue* message) {
  // Reply values must come from the context of the message (a fresh context would stall the view).
  auto pending =
      std::shared_ptr<PendingReply>(new PendingReply{webkit_script_message_reply_ref(reply),
                                                     JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))},
                                    [](PendingReply* p) {
                                      if (on_main_thread()) {
                                        delete p;
                                      } else {
                                        post_to_main([p] { delete p; });
                                      }
                                    });
  return Responder([pending](const Answer& answer) {
    if (on_main_thread()) {
      settle(*pending, answer);
    } else {
      post_to_main([pending, answer] { settle(*pending, answer); });
    }
  });
}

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
  return message;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  const Responder respond = responder_for(reply, value);
  try {
    static_cast<CommandChannel*>(self)->receive(read_page_message(value), respond);
  } catch (const std::exception& e) {
    respond.answer(fail(e.what()));
  }
  return TRUE;
}

Failure too_large(uint64_t size, uint64_t limit) {
  const auto [shown_size, shown_limit] = size_texts_apart(size, limit);
  return fail("This call is too large for the program: " + shown_size + ", more than the " + shown_limit +
              " a call may carry.");
}

}  // namespace

CommandChannel::CommandChannel(std::string key, CommandHandler commands, OpHandler ops, uint64_t args_limit)
    : key_(std::move(key)), commands_(std::move(commands)), ops_(std::move(ops)), args_limit_(args_limit) {}

void CommandChannel::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

void CommandChannel::receive(const PageMessage& message, const Responder& respond) {
  // Only the app page's top frame has the key; anything else is refused unread.
  if (!message.key || *message.key != key_ || !message.kind || !message.name ||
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
