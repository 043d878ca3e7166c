/*
 * Notifications depend on the flag and ignore the page's address; camera and screen depend on the
 * address and ignore the flag. A value outside the enum falls through to a refusal.
 */
#include "webshell/permission_rule.hpp"

#include "webshell/navigation_rule.hpp"

namespace zorv::webshell {

bool permission_granted(PermissionKind kind, std::string_view page_uri, std::string_view app_origin,
                        bool notifications_enabled) {
  switch (kind) {
    case PermissionKind::Notification:
      return notifications_enabled;
    case PermissionKind::Camera:
    case PermissionKind::Screen:
      return starts_with_origin(page_uri, app_origin);
    case PermissionKind::Microphone:
    case PermissionKind::Other:
      return false;
  }
  return false;
}

}  // namespace zorv::webshell
