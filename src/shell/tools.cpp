/*
 * Chooses the command for a system tool by looking on PATH and then beside the executable, without
 * running anything; a tool found in neither place is left to fail when it is started.
 */
#include "shell/tools.hpp"

#include <system_error>

#include <filesystem>

#include "core/env.hpp"
#include "platform/process.hpp"
#include "shell/locators.hpp"

namespace zorv {

std::string system_tool(const std::string& name) {
  if (platform::find_program(name, env_text("PATH").value_or(""))) return name;
  if (auto exe = executable_path()) {
    const auto beside = exe->parent_path() / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
  }
  return name;
}

}  // namespace zorv
