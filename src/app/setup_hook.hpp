#pragma once
#include "commands/app_handle.hpp"
#include "webshell/shell.hpp"

namespace zorv {

/** Once the loop is ready: the engine's exchange folders, then the tray icon. A failure ends start-up. */
void register_setup_hook(webshell::Shell& shell, AppHandle& app);

}  // namespace zorv
