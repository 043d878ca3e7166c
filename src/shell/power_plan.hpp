#pragma once
// Switching the machine to its high-performance power plan, and putting the user's plan back.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/app_state.hpp"

namespace zorv {

inline constexpr const char* kHighPerformanceGuid = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";

/** The first white-space separated word of exactly 36 characters holding a "-". */
std::optional<std::string> first_plan_guid(std::string_view text);

/** Whether powercfg's active-scheme output names a high-performance plan (any letter case). */
bool names_high_performance(std::string_view output);

/** "already" when a high-performance plan is active, else the GUID it made active. */
Result<std::string> power_boost(PowerPlan& saved);

/** Makes the saved plan active again, if there is one, and forgets it. */
void restore_power_plan(PowerPlan& saved);

}  // namespace zorv
