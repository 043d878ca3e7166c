#pragma once
// Installs the engines' private Python runtime into <data>/runtime from the update service's pack.
#include <string>

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

/** Downloads, verifies and unpacks the pack; answers the runtime folder. The old runtime stays until the new one is
 * whole. */
Result<std::string> setup_runtime(AppHandle& app, const std::string& manifest_url);

}  // namespace zorv
