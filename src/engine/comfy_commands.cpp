/*
 * Answers commands for the ComfyUI engine by handing their arguments to the engine functions. A
 * failed result goes back as its failure; a success becomes JSON, with null where there is nothing
 * to tell.
 */
#include "commands/command_handlers.hpp"
#include "engine/comfy_engine.hpp"
#include "engine/engine_health.hpp"
#include "engine/engine_packs.hpp"
#include "engine/engine_watchers.hpp"
#include "engine/ws_link.hpp"

namespace zorv {

Answer cmd_engine_start(Invocation& inv) {
  auto started = engine_start(inv.state.engine, inv.args.opt_text("profile"));
  if (!started) return started.failure();
  // Both values are successes: true for a new launch, false when our engine was listening already.
  return Json(*started);
}

Answer cmd_engine_stop(Invocation& inv) {
  engine_stop(inv.state.engine);
  return Json(nullptr);
}

// Asks only whether the port is open, not which program holds it.
Answer cmd_engine_status(Invocation&) { return Json(engine_port_open()); }

Answer cmd_shared_model_paths(Invocation&) {
  auto folder = shared_model_paths();
  if (!folder) return folder.failure();
  return Json(*folder);
}

Answer cmd_engine_health(Invocation& inv) { return engine_health(inv.state.engine); }

Answer cmd_engine_log_tail(Invocation& inv) { return Json(engine_log_tail(inv.args.u64("lines"))); }

Answer cmd_ws_start(Invocation& inv) {
  start_comfy_ws_link(inv.args.text("clientId"), inv.app);
  return Json(nullptr);
}

Answer cmd_write_engine_packs(Invocation& inv) {
  auto written = write_engine_packs(inv.args.text("json"));
  if (!written) return written.failure();
  return Json(nullptr);
}

}  // namespace zorv
