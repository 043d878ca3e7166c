/*
 * Lets the page start, probe and stop the engine held in the app state; start answers true only
 * for a new launch, stop always null.
 */
#include "commands/command_handlers.hpp"
#include "engine/engine_health.hpp"
#include "engine/native_engine.hpp"

namespace zorv {

Answer cmd_native_start(Invocation& inv) {
  auto started = native_start(inv.state.native_engine);
  if (!started) return started.failure();
  return Json(*started);
}

Answer cmd_native_health(Invocation& inv) { return native_health(inv.state.native_engine); }

Answer cmd_native_stop(Invocation& inv) {
  native_stop(inv.state.native_engine);
  return Json(nullptr);
}

}  // namespace zorv
