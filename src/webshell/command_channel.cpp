#include "webshell/command_channel.hpp"

#include <webkit2/webkit2.h>

#include "webshell/lone_surrogates.hpp"
#include "webshell/main_thread.hpp"

namespace zorv::webshell {
namespace {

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

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  const Responder respond = responder_for(reply, value);
  char* text = jsc_value_is_object(value) ? jsc_value_to_json(value, 0) : nullptr;
  const std::string json = text ? text : "";
  g_free(text);
  try {
    static_cast<CommandChannel*>(self)->receive_text(json, respond);
  } catch (const std::exception& e) {
    respond.answer(fail(e.what()));
  }
  return TRUE;
}

// The arguments whose values differ between two readings of one text that replace lone surrogates
// differently: exactly those that held one.
std::vector<std::string> keys_that_differ(const Json& a, const Json& b) {
  std::vector<std::string> keys;
  if (!a.is_object() || !a.contains("args") || !a["args"].is_object() || !b.is_object() || !b.contains("args"))
    return keys;
  for (const auto& [key, item] : a["args"].items())
    if (!b["args"].contains(key) || b["args"][key] != item) keys.push_back(key);
  return keys;
}

}  // namespace

CommandChannel::CommandChannel(std::string key, CommandHandler commands, OpHandler ops)
    : key_(std::move(key)), commands_(std::move(commands)), ops_(std::move(ops)) {}

void CommandChannel::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

void CommandChannel::receive_text(std::string_view json, const Responder& respond) {
  Json message = Json::parse(json, nullptr, false);
  std::vector<std::string> broken;
  if (message.is_discarded()) {
    const Json a = Json::parse(replace_lone_surrogates(json, "\\uFFFD"), nullptr, false);
    const Json b = Json::parse(replace_lone_surrogates(json, "\\uFDD0"), nullptr, false);
    if (!a.is_discarded() && !b.is_discarded()) {
      broken = keys_that_differ(a, b);
      if (a.is_object() && b.is_object() && a["key"] == b["key"] && a["kind"] == b["kind"] && a["name"] == b["name"])
        message = a;
    }
  }
  receive(message, respond, std::move(broken));
}

void CommandChannel::receive(const Json& message, const Responder& respond,
                             std::vector<std::string> lone_surrogate_args) {
  const bool well_formed = message.is_object() && message.contains("key") && message["key"].is_string() &&
                           message.contains("kind") && message["kind"].is_string() && message.contains("name") &&
                           message["name"].is_string();
  // Only the app page's top frame has the key; anything else is refused unread.
  if (!well_formed || message["key"].get<std::string>() != key_) {
    respond.answer(fail("The command channel refused this call."));
    return;
  }
  const std::string kind = message["kind"].get<std::string>();
  const std::string name = message["name"].get<std::string>();
  const Json args = message.contains("args") ? message["args"] : Json::object();
  if (kind == "invoke") {
    Call call;
    call.name = name;
    call.payload = args;
    call.lone_surrogate_args = std::move(lone_surrogate_args);
    commands_(std::move(call), respond);
  } else if (kind == "op") {
    respond.answer(ops_(name, args));
  } else {
    respond.answer(fail("The command channel refused this call."));
  }
}

}  // namespace zorv::webshell
