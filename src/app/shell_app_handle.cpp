/*
 * Passes each call on to the shell, the asset ones by way of its scope; only resource_dir is
 * worked out here, from the executable's path.
 */
#include "app/shell_app_handle.hpp"

#include "shell/locators.hpp"

namespace zorv {

void ShellAppHandle::emit(std::string_view event, const Json& payload) { shell_.emit(event, payload); }

void ShellAppHandle::allow_asset_file(const std::filesystem::path& file) { shell_.scope().allow_file(file); }

void ShellAppHandle::allow_asset_dir(const std::filesystem::path& dir) { shell_.scope().allow_dir(dir); }

void ShellAppHandle::run_on_main(std::function<void()> work) { shell_.run_on_main(std::move(work)); }

std::optional<std::filesystem::path> ShellAppHandle::resource_dir() {
  auto exe = executable_path();
  if (!exe) return std::nullopt;
  // The folder holding the executable: /opt/app/studio gives /opt/app.
  return exe->parent_path();
}

void ShellAppHandle::exit(int code) { shell_.exit(code); }

}  // namespace zorv
