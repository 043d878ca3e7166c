#pragma once
#include "shell/app_state.hpp"

namespace zorv {

/** Kills both engine children (whole process groups) without waiting, and forgets them. */
void stop_engines_at_exit(AppState& state);

/**
 * Every way out of the program (window destroyed, tray Quit, SIGTERM/SIGINT/SIGHUP, zorv-invoke's
 * end) runs this once: the engines go, and a power plan that power_boost replaced comes back.
 */
void run_exit_cleanup(AppState& state);

}  // namespace zorv
