#pragma once
// The notification-area icon with "Show Zorv.Ai" and "Quit".
#include "core/result.hpp"
#include "webshell/shell.hpp"

namespace zorv {

/** Builds the tray icon; it lives until the process ends. */
Result<void> create_tray(webshell::Shell& shell);

/** Whether the tray icon sits in a system tray now: without one nothing could bring a hidden window back. */
bool tray_icon_embedded();

/** Shows, un-minimises and focuses the main window (the tray's show steps). */
void show_from_tray(webshell::Shell& shell);

}  // namespace zorv
