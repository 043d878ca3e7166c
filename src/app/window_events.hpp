#pragma once
// The main window's close request and destruction, and the other ways out that share its clean-up.
#include "shell/app_state.hpp"
#include "webshell/shell.hpp"

namespace zorv {

/**
 * A close while RENDERING hides the window instead; destruction stops both engines and restores
 * the power plan. SIGTERM, SIGINT and SIGHUP close the program the same way as the tray's Quit.
 */
void register_window_events(webshell::Shell& shell, AppState& state);

}  // namespace zorv
