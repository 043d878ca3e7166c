#pragma once
#include "shell/app_state.hpp"

namespace zorv {

/** Kills both engine children (whole process groups) without waiting; used by every way out. */
void stop_engines_at_exit(AppState& state);

}  // namespace zorv
