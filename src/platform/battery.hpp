#pragma once

#include <filesystem>

namespace zorv::platform {

/** True only when the machine reports that it runs without mains power. */
bool on_battery(const std::filesystem::path& power_supply_root = "/sys/class/power_supply");

}  // namespace zorv::platform
