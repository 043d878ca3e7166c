/*
 * Keeps the machine from idling or sleeping by holding a descriptor that logind gives out over the
 * system bus. A failed request is silent and leaves nothing held, so a later hold() tries again.
 */
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "platform/inhibitor.hpp"

namespace zorv::platform {
namespace {

// Holding the file descriptor that logind hands out is holding the inhibitor; closing it releases.
class LogindInhibitor final : public SleepInhibitor {
 public:
  ~LogindInhibitor() override { release(); }

  void hold() override {
    // Holds are not counted: a second one changes nothing, and a single release() ends them all.
    if (fd_ >= 0) return;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
      g_clear_error(&error);
      return;
    }
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "idle:sleep", "Zorv.Ai", "Rendering or starting the engine", "block"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &fds, nullptr, &error);
    if (reply) {
      gint32 index = -1;
      // An "h" value is a position in the descriptor list that came with the reply, not a
      // descriptor.
      g_variant_get(reply, "(h)", &index);
      // The list gives out a duplicate and closes its own copy when freed below, so fd_ stays open
      // and is ours to close. On failure it gives -1, which means not held.
      if (fds && index >= 0) fd_ = g_unix_fd_list_get(fds, index, nullptr);
      g_variant_unref(reply);
    }
    g_clear_error(&error);
    if (fds) g_object_unref(fds);
    g_object_unref(bus);
  }

  void release() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<SleepInhibitor> make_system_sleep_inhibitor() { return std::make_unique<LogindInhibitor>(); }

}  // namespace zorv::platform
