#include "app/window_events.hpp"

#include <glib-unix.h>

#include <csignal>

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
    if (!RENDERING.load()) return true;
    s.hide_main_window();  // work in the page goes on; the tray brings the window back
    return false;
  });
  shell.on_destroyed([&state](webshell::Shell&) { run_exit_cleanup(state); });
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signo, on_exit_signal, &shell);
}

}  // namespace zorv
