#include "app/one_studio.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/text.hpp"
#include "shell/data_folder_lock.hpp"
#include "shell/locators.hpp"
#include "webshell/shell.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr size_t kIdHashLength = 32;

// The same folder reached by another spelling (a link, "..") is the same studio.
std::string application_id(const fs::path& data) {
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(data, ec);
  if (ec) folder = fs::absolute(data, ec);
  const std::string& bytes = folder.native();
  gchar* sum =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string id = "ai.zorv.Tolvane.d" + std::string(sum, kIdHashLength);
  g_free(sum);
  return id;
}

void on_activate(GApplication*, gpointer shell) { static_cast<webshell::Shell*>(shell)->show_main_window(); }

// True when another studio owns the name and was asked to show itself.
bool handed_to_running_studio(GApplication* app) {
  GError* error = nullptr;
  const bool registered = g_application_register(app, nullptr, &error);
  if (error) g_error_free(error);  // no session bus: the folder's lock alone decides
  if (!registered || !g_application_get_is_remote(app)) return false;
  g_application_activate(app);
  if (GDBusConnection* bus = g_application_get_dbus_connection(app))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return true;
}

}  // namespace

Result<StudioStart> start_as_the_studio(webshell::Shell& shell) {
  const auto data = data_dir();
  if (!data) return StudioStart::First;
  // The name first, the lock after it: a start that finds the folder locked knows that its holder, if
  // it runs in this session, already owns the name and would have been raised.
  GApplication* app = g_application_new(application_id(*data).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  if (handed_to_running_studio(app)) {
    g_object_unref(app);
    return StudioStart::HandedOver;
  }
  const auto claim = claim_data_folder(*data);
  if (!claim || *claim == FolderClaim::HeldElsewhere) {
    g_object_unref(app);
    if (!claim) return claim.failure();
    return fail(FailureKind::busy, data->native(),
                "Tolvane is already open on the data folder " + path_text(*data) +
                    " in another session, so it cannot open here until it is closed there.");
  }
  // Lives as long as the process: its name on the bus is the studio's.
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &shell);
  return StudioStart::First;
}

void tell_start_refused(const Failure& why) {
  std::fprintf(stderr, "%s\n", why.text.c_str());
  // Started from the desktop, nobody reads the error stream.
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_CLOSE, "%s", why.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog),
                       why.is(FailureKind::busy) ? "Tolvane is already open" : "Tolvane cannot start");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace zorv
