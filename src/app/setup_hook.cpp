/*
 * Registers the shell's ready callback, which captures the app handle by reference, so the handle
 * must still exist when it runs.
 */
#include "app/setup_hook.hpp"

#include "app/tray.hpp"
#include "shell/exchange_folders.hpp"

namespace zorv {

void register_setup_hook(webshell::Shell& shell, AppHandle& app) {
  shell.on_ready([&app](webshell::Shell& s) -> Result<void> {
    if (auto folders = prepare_exchange_folders(app); !folders) return folders;
    return create_tray(s);
  });
}

}  // namespace zorv
