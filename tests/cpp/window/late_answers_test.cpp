#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <thread>
#include <vector>

#include "webshell/command_channel.hpp"
#include "webshell/main_thread.hpp"
#include "window/page_result.hpp"

namespace zorv::webshell {
namespace {

// Makes eight calls, each echoing its number and a long text, and tells the test where they came in
// through a second handler; then puts what came back of each in the title.
constexpr const char* kCallingPage =
    "<script>(async () => {"
    "  const text = (i) => 'é'.repeat(50000 * (i + 1));"
    "  const calls = [];"
    "  for (let i = 0; i < 8; i++)"
    "    calls.push(window.__zorvShell.invoke('echo', { i, text: text(i) }).then("
    "      (a) => (a.i === i && a.text === text(i) ? i + ' whole' : i + ' damaged'), (e) => e.message));"
    "  window.webkit.messageHandlers.probe.postMessage('here');"
    "  document.title = 'done: ' + (await Promise.all(calls)).join(', ');"
    "})();</script>";

struct HeldCalls {
  std::vector<std::pair<Call, Responder>> calls;
  bool context_dropped = false;
};

// The context of the probe's message is the one the calls came in: an object left in it is
// finalized when WebKit drops that context, which is the moment this test waits for.
gboolean on_probe(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer data) {
  JSCContext* context = jsc_value_get_context(value);
  JSCClass* sentinel = jsc_context_register_class(context, "Sentinel", nullptr, nullptr, [](gpointer data) {
    auto& held = *static_cast<HeldCalls*>(data);
    held.context_dropped = true;
    g_idle_add(
        [](gpointer data) {
          auto& held = *static_cast<HeldCalls*>(data);
          // Half answer from the main loop, half from another thread, as commands do.
          std::thread worker([&held] {
            for (size_t i = 1; i < held.calls.size(); i += 2)
              held.calls[i].second.answer(fail(FailureKind::other, "", "no " + std::to_string(i)));
          });
          for (size_t i = 0; i < held.calls.size(); i += 2) {
            Call& call = held.calls[i].first;
            if (auto read = std::exchange(call.read_payload, nullptr)(call); !read)
              held.calls[i].second.answer(read.failure());
            else
              held.calls[i].second.answer(call.payload);
          }
          worker.join();
          return G_SOURCE_REMOVE;
        },
        data);
  });
  JSCValue* object = jsc_value_new_object(context, data, sentinel);
  jsc_context_set_value(context, "sentinel", object);
  g_object_unref(object);
  return FALSE;
}

// A page's calls answered only after WebKit dropped the script context they came in (as a command
// does that waits on a stopped engine while the page is idle): each answer reaches its promise
// whole, and the program lives on.
TEST(LateAnswers, CallsAnsweredAfterWebKitDroppedTheirContextReachThePageWhole) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  mark_main_thread();
  HeldCalls held;
  auto outbox = std::make_shared<PageOutbox>();
  // Every call travels in its message here, the largest too.
  CommandChannel channel(
      "key-1", [&held](Call call, const Responder& respond) { held.calls.emplace_back(std::move(call), respond); },
      [](std::string_view, const Json&) -> Answer { return Json(nullptr); }, outbox, {},
      CallLimits{.message = uint64_t(64) << 20});
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  channel.attach(content, "http://127.0.0.1:9");
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "probe", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::probe", G_CALLBACK(on_probe), &held);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  outbox->attach(view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  // WebKit drops an idle context within seconds; a context something still holds fails the case.
  const std::string result = page_result(view, kCallingPage, "zorv://localhost/index.html");

  EXPECT_TRUE(held.context_dropped) << "the calls' script context was never dropped: something still holds it";
  EXPECT_EQ(held.calls.size(), 8u);
  EXPECT_EQ(result, "0 whole, no 1, 2 whole, no 3, 4 whole, no 5, 6 whole, no 7");
  outbox->attach(nullptr);
  gtk_widget_destroy(window);
  g_object_unref(context);
}

}  // namespace
}  // namespace zorv::webshell
