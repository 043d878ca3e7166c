/*
 * Thin handlers that hand a call's arguments or the shared state to the shell functions and wrap
 * the results as JSON; a failed power switch is passed on as a failure, and commands with nothing
 * to report answer null.
 */
#include "commands/command_handlers.hpp"
#include "shell/app_log.hpp"
#include "shell/data_folder_state.hpp"
#include "shell/gpu_status.hpp"
#include "shell/power_plan.hpp"

namespace zorv {

Answer cmd_applog(Invocation& inv) {
  append_app_log(inv.args.text("line"));
  return Json(nullptr);
}

Answer cmd_rtx_status(Invocation&) { return Json(rtx_status()); }

Answer cmd_power_boost(Invocation& inv) {
  auto r = power_boost(inv.state.power_plan);
  if (!r) return r.failure();
  return Json(*r);
}

Answer cmd_gpu_mem(Invocation&) { return Json(gpu_mem()); }

Answer cmd_set_rendering(Invocation& inv) {
  RENDERING.store(inv.args.flag("on"));
  return Json(nullptr);
}

Answer cmd_data_folder(Invocation&) { return data_folder_state(); }

}  // namespace zorv
