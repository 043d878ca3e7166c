#include "webshell/permission_request.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "window/page_result.hpp"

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

  const std::string answer = page_result(view, kAskingPage, page_uri);
  gtk_widget_destroy(window);
  g_object_unref(context);
  return answer;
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
