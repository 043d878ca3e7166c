#pragma once
// The standalone engine: a Python server from the product folder on 127.0.0.1:8191.
#include "commands/call.hpp"
#include "shell/app_state.hpp"

namespace zorv {

/** True when it launched the engine, false when the port already answers (or our engine still
 *  runs), else the error text. Returns at once; readiness is polled by the page. */
Result<bool> native_start(NativeEngine& slot);

/** Kills the held engine (its whole group) and waits for it; nothing without one. */
void native_stop(NativeEngine& slot);

}  // namespace zorv
