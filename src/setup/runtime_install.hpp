#pragma once
// Installs the engines' private Python runtime into <data>/runtime from the update service's pack.
#include <filesystem>
#include <string>

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace zorv {

/** Downloads, verifies and unpacks the pack; answers the runtime folder. The old runtime stays until the new one is
 * whole. */
Result<std::string> setup_runtime(AppHandle& app, const std::string& manifest_url);

/**
 * At start, before anything looks at the runtime: a replacement that was cut short is settled, the
 * runtime set aside put back when the new one was never marked. Answers whether there was one.
 */
bool settle_runtime_replacement(const std::filesystem::path& data);

}  // namespace zorv
