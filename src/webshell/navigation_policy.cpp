/*
 * Hooks the view's policy signal and puts each navigation or new-window request to
 * judge_navigation, then carries out the verdict by letting the view load the address, launching
 * the system's handler for it, or dropping it. The handler's two origins live on the heap and
 * belong to the signal connection.
 */
#include "webshell/navigation_policy.hpp"

#include <webkit2/webkit2.h>

#include "webshell/navigation_rule.hpp"

namespace zorv::webshell {
namespace {

struct Origins {
  std::string app, media;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // Must come before the cast below, because a response decision is not a navigation decision and
  // has no action to read.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the default: use it
  const auto& origins = *static_cast<const Origins*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto verdict = judge_navigation(uri ? uri : "", origins.app, origins.media,
                                        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                                        webkit_navigation_action_is_user_gesture(action));
  if (verdict == NavigationVerdict::Stay) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A missing address is judged as empty text, which is refused, so uri is not null here. After
  // the launch, even a failed one, the decision is still ignored, or the view would load the link
  // too.
  if (verdict == NavigationVerdict::OpenInBrowser) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
      g_warning("could not open a link in the browser: %s", error->message);
      g_error_free(error);
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void guard_navigation(WebKitWebView* view, std::string app_origin, std::string media_origin) {
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_decide_policy), new Origins{std::move(app_origin), std::move(media_origin)},
      [](gpointer p, GClosure*) { delete static_cast<Origins*>(p); }, GConnectFlags(0));
}

}  // namespace zorv::webshell
