/*
 * Asks powercfg which plan is active, switches to a fast one and reads the state back before
 * reporting success. power_boost leaves the earlier plan in the shared PowerPlan under its mutex
 * and restore_power_plan takes it out again, so a restore with nothing saved does nothing. The
 * tool's answers are plain text, searched for a plan name or a GUID.
 */
#include "shell/power_plan.hpp"

#include "core/text.hpp"
#include "shell/run_capture.hpp"
#include "shell/tools.hpp"

namespace zorv {
namespace {

std::optional<std::string> powercfg(std::initializer_list<std::string> args) {
  return run_capture(system_tool("powercfg"), std::vector<std::string>(args));
}

}  // namespace

bool names_high_performance(std::string_view output) {
  const auto l = ascii_lower(output);
  return l.find("high performance") != std::string::npos || l.find("ultimate") != std::string::npos;
}

std::optional<std::string> first_plan_guid(std::string_view text) {
  for (const auto word : split_white_space(text))
    if (word.size() == 36 && word.find('-') != std::string_view::npos) return std::string(word);
  return std::nullopt;
}

Result<std::string> power_boost(PowerPlan& saved) {
  const std::string active = powercfg({"/getactivescheme"}).value_or("");
  const auto current = first_plan_guid(active);
  // Leaving here keeps `saved` as it is, so a repeated boost does not replace the user's plan with
  // the fast one.
  if (names_high_performance(active)) return std::string("already");

  std::string target = kHighPerformanceGuid;
  const std::string list = powercfg({"/list"}).value_or("");
  // When the plan is not listed, a copy of it is made; the copy has a GUID of its own, which
  // becomes the target.
  if (list.find(target) == std::string::npos) {
    if (auto dup = powercfg({"-duplicatescheme", kHighPerformanceGuid}))
      if (auto guid = first_plan_guid(*dup)) target = *guid;
  }
  if (!powercfg({"/setactive", target})) return fail(FailureKind::unsupported, "powercfg", "powercfg failed");
  // A switch that did not take (no power service, missing rights) is a failure, not a success
  // that would later "restore" a plan that was never left.
  const std::string after = powercfg({"/getactivescheme"}).value_or("");
  if (first_plan_guid(after) != target) return fail(FailureKind::refused, "powercfg", "powercfg failed");

  std::lock_guard lock(saved.mutex);
  saved.saved = current;
  return target;
}

void restore_power_plan(PowerPlan& saved) {
  std::lock_guard lock(saved.mutex);
  if (!saved.saved) return;
  const std::string guid = *saved.saved;
  // Cleared before the switch, so a saved plan is put back at most once, whatever the tool
  // answers.
  saved.saved.reset();
  (void)powercfg({"/setactive", guid});
}

}  // namespace zorv
