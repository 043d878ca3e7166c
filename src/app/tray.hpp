#pragma once
// The notification-area icon with "Show Zorv.Ai" and "Quit".
#include "core/result.hpp"
#include "webshell/shell.hpp"

namespace zorv {

/** Builds the tray icon; it lives until the process ends. */
Result<void> create_tray(webshell::Shell& shell);

/** Shows, un-minimises and focuses the main window (the tray's show steps). */
void show_from_tray(webshell::Shell& shell);

}  // namespace zorv
