#include "app/window_events.hpp"

#include <glib-unix.h>

#include <csignal>

#include "app/tray.hpp"
#include "shell/app_exit.hpp"

namespace zorv {
namespace {

gboolean on_exit_signal(gpointer data) {
  auto* shell = static_cast<webshell::Shell*>(data);
  shell->exit(0);
  return G_SOURCE_REMOVE;
}

}  // namespace

void register_window_events(webshell::Shell& shell, AppState& state) {
  shell.on_close_requested([](webshell::Shell& s) {
    if (!work_running()) return true;
    // Work in the page goes on. The tray brings a hidden window back; without a tray icon in a
    // system tray, a minimised window stays reachable from the desktop instead.
    if (tray_icon_embedded())
      s.hide_main_window();
    else
      s.minimize_main_window();
    return false;
  });
  shell.on_destroyed([&state](webshell::Shell&) { run_exit_cleanup(state); });
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signo, on_exit_signal, &shell);
}

}  // namespace zorv
