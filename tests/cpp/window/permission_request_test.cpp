#include "webshell/permission_request.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace zorv::webshell {
namespace {

// Asks for the camera, then the microphone, and puts what came of each in the title.
constexpr const char* kAskingPage =
    "<script>(async () => {"
    "  const out = [];"
    "  for (const [name, ask] of [['camera', {video: true}], ['microphone', {audio: true}]]) {"
    "    try {"
    "      (await navigator.mediaDevices.getUserMedia(ask)).getTracks().forEach((t) => t.stop());"
    "      out.push(name + ' granted');"
    "    } catch (e) { out.push(name + ' ' + e.name); }"
    "  }"
    "  document.title = 'done: ' + out.join(', ');"
    "})();</script>";

struct Run {
  GMainLoop* loop;
  std::string answer;
};

// A real web view with WebKit's stand-in devices, which ask the view like real ones do, so every
// request reaches the shell's handler as the object WebKit makes.
std::string answers_at(const char* page_uri) {
  static const bool ready = gtk_init_check(nullptr, nullptr);
  if (!ready) return "no display";
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "zorv");
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  static const bool notifications = false;
  answer_permission_requests(view, &notifications);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  Run run{g_main_loop_new(nullptr, FALSE), "no answer"};
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                     auto& r = *static_cast<Run*>(data);
                     const std::string title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(object)) ?: "";
                     if (title.rfind("done: ", 0) != 0) return;
                     r.answer = title.substr(6);
                     g_main_loop_quit(r.loop);
                   }),
                   &run);
  // A page that never answers fails the case instead of holding the test.
  const guint guard = g_timeout_add_seconds(
      120, +[](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), G_SOURCE_REMOVE; }, run.loop);
  webkit_web_view_load_html(view, kAskingPage, page_uri);
  g_main_loop_run(run.loop);
  g_source_remove(guard);
  g_main_loop_unref(run.loop);
  gtk_widget_destroy(window);
  g_object_unref(context);
  return run.answer;
}

TEST(PermissionRequests, TheAppPageMayFilmButNeverRecordSoundAndNoOtherPageMayDoEither) {
  struct Case {
    const char* page;
    const char* answer;
  };
  const Case cases[] = {
      {"zorv://localhost/index.html", "camera granted, microphone NotAllowedError"},
      {"zorv://localhost.evil/index.html", "camera NotAllowedError, microphone NotAllowedError"},
      {"https://example.com/", "camera NotAllowedError, microphone NotAllowedError"},
  };
  for (const auto& c : cases) EXPECT_EQ(answers_at(c.page), c.answer) << c.page;
}

}  // namespace
}  // namespace zorv::webshell
