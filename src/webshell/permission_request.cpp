#include "webshell/permission_request.hpp"

#include <webkit2/webkit2.h>

#include "webshell/app_scheme.hpp"
#include "webshell/permission_rule.hpp"

namespace zorv::webshell {
namespace {

PermissionKind permission_kind(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::Notification;
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::Other;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  if (webkit_user_media_permission_is_for_audio_device(media)) return PermissionKind::Microphone;
  if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::Screen;
  if (webkit_user_media_permission_is_for_video_device(media)) return PermissionKind::Camera;
  return PermissionKind::Other;
}

// Notices need no user gesture to be allowed: the app origin holds the permission. Camera and screen
// capture are granted to the app's own page; every other request is refused rather than asked.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  const bool notifications = *static_cast<const bool*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (permission_granted(permission_kind(request), uri ? uri : "", kAppOrigin, notifications))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

void answer_permission_requests(WebKitWebView* view, const bool* notifications) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), const_cast<bool*>(notifications));
}

}  // namespace zorv::webshell
