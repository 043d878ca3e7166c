/*
 * Checks which permission requests are granted, from the kind asked for, the address of the asking
 * page, the app's origin and the notification setting.
 */
#include "webshell/permission_rule.hpp"

#include <gtest/gtest.h>

namespace zorv::webshell {
namespace {

TEST(PermissionRule, CaptureOnlyForTheAppPageAndNeverTheMicrophone) {
  using K = PermissionKind;
  constexpr std::string_view app = "zorv://localhost";
  struct Case {
    K kind;
    std::string_view uri;
    bool notifications;
    bool granted;
  };
  const Case cases[] = {
      {K::Camera, "zorv://localhost/index.html", false, true},
      {K::Screen, "zorv://localhost/index.html#live", false, true},
      {K::Camera, "zorv://localhost", false, true},
      {K::Camera, "zorv://localhost.evil/index.html", false, false},
      {K::Screen, "https://example.com/", false, false},
      {K::Camera, "about:blank", false, false},
      {K::Camera, "", false, false},
      {K::Microphone, "zorv://localhost/index.html", true, false},
      {K::Other, "zorv://localhost/index.html", true, false},
      {K::Notification, "zorv://localhost/index.html", true, true},
      {K::Notification, "zorv://localhost/index.html", false, false},
  };
  // Camera and screen depend on the origin alone and are granted with the setting off. Microphone
  // and Other are refused even with it on, and a notification from the app page follows it.
  for (const auto& c : cases)
    EXPECT_EQ(permission_granted(c.kind, c.uri, app, c.notifications), c.granted)
        << static_cast<int>(c.kind) << " " << c.uri;
}

}  // namespace
}  // namespace zorv::webshell
