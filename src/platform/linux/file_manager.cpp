/*
 * Shows a file or folder in the desktop's file manager. For a file it first asks over the session
 * bus, which can point out the file itself; when that fails in whatever way, it opens the parent
 * folder with xdg-open. The bus call waits for an answer, while xdg-open is only started, so
 * success there means that the program was launched and not that a window appeared.
 */
#include "platform/file_manager.hpp"

#include <gio/gio.h>

#include <string>
#include <system_error>
#include <thread>

#include "core/env.hpp"
#include "platform/process.hpp"

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

// Longest wait for the file manager's reply before the fallback takes over.
constexpr int kDbusTimeoutMs = 3000;

// GLib would otherwise try to autolaunch a bus daemon when none is running.
bool session_bus_reachable() {
  if (auto address = env_text("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return true;
  auto runtime = env_text("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && !runtime->empty() && fs::exists(fs::path(*runtime) / "bus", ec);
}

// True only when the file manager replied without an error. The path must be absolute, since
// g_filename_to_uri refuses a relative one and leaves `uri` null.
bool show_items_over_dbus(const fs::path& file) {
  if (!session_bus_reachable()) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  bool shown = false;
  if (uri) {
    // The "^as" format reads strings up to a null pointer, so the array must end with one.
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, kDbusTimeoutMs, nullptr, &error);
    shown = reply != nullptr;
    if (reply) g_variant_unref(reply);
    g_clear_error(&error);
    g_free(uri);
  }
  g_object_unref(bus);
  return shown;
}

// Started and let go: a thread of its own reaps it so it leaves no zombie behind.
Result<void> start_detached(const std::string& program, const std::string& argument) {
  SpawnOptions options;
  options.program = program;
  options.args = {argument};
  options.stdout_mode = Stdio::Null;
  options.stderr_mode = Stdio::Null;
  auto child = Child::spawn(options);
  if (!child) return child.failure();
  // The child moves into the thread, which owns it until it ends; nothing here may refer to it
  // afterwards.
  std::thread([c = std::move(*child)]() mutable { c.wait(); }).detach();
  return {};
}

}  // namespace

Result<void> open_folder(const fs::path& folder) { return start_detached("xdg-open", folder.string()); }

// For "/home/u/a.png" the fallback opens "/home/u". If the path could not be made absolute, a bare
// "a.png" has an empty parent, which becomes ".".
Result<void> show_in_folder(const fs::path& file) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  if (!ec && show_items_over_dbus(absolute)) return {};
  fs::path folder = (ec ? file : absolute).parent_path();
  if (folder.empty()) folder = ".";
  return open_folder(folder);
}

}  // namespace zorv::platform
