#include "webshell/automation.hpp"

#include <webkit2/webkit2.h>

namespace zorv::webshell {
namespace {

// The session asks for a browsing context: it gets the program's own main view.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

void allow_automation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
}

}  // namespace zorv::webshell
