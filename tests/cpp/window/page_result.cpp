/*
 * Waits for a page by running a main loop that either the title handler or the timeout ends; on a
 * timeout the preset result stands.
 */
#include "window/page_result.hpp"

#include <webkit2/webkit2.h>

namespace zorv::webshell {
namespace {

struct Waiting {
  GMainLoop* loop;
  std::string result = "no answer";
};

void on_title(GObject* object, GParamSpec*, gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  const std::string title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(object)) ?: "";
  // Other titles leave the loop running. "done: " is six characters, so "done: 0 whole" yields "0
  // whole".
  if (title.rfind("done: ", 0) != 0) return;
  waiting.result = title.substr(6);
  g_main_loop_quit(waiting.loop);
}

gboolean give_up(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string page_result(WebKitWebView* view, const char* html, const char* uri) {
  Waiting waiting{g_main_loop_new(nullptr, FALSE)};
  const gulong watch = g_signal_connect(view, "notify::title", G_CALLBACK(on_title), &waiting);
  // A page that never answers fails its case instead of holding the test.
  GSource* guard = g_timeout_source_new_seconds(120);
  g_source_set_callback(guard, give_up, waiting.loop, nullptr);
  g_source_attach(guard, nullptr);
  webkit_web_view_load_html(view, html, uri);
  g_main_loop_run(waiting.loop);
  // Unref alone would leave the source attached to the main context, free to fire later on a freed
  // loop.
  g_source_destroy(guard);
  g_source_unref(guard);
  g_signal_handler_disconnect(view, watch);
  g_main_loop_unref(waiting.loop);
  return waiting.result;
}

}  // namespace zorv::webshell
