#pragma once
// Which of the page's permission requests the shell grants: notices, and camera and screen capture
// for the app's own page; never the microphone or anything else.
#include <string_view>

namespace zorv::webshell {

enum class PermissionKind { Notification, Camera, Screen, Microphone, Other };

/** `page_uri`: the address the view shows when the request comes. */
bool permission_granted(PermissionKind kind, std::string_view page_uri, std::string_view app_origin,
                        bool notifications_enabled);

}  // namespace zorv::webshell
