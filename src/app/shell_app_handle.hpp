/*
 * Implements the AppHandle interface on top of a shell, so code written against the interface
 * needs no knowledge of the window classes.
 */
#pragma once
// The program's seam to the window shell, forwarding to webshell::Shell.
#include "commands/app_handle.hpp"
#include "webshell/shell.hpp"

namespace zorv {

class ShellAppHandle : public AppHandle {
 public:
  explicit ShellAppHandle(webshell::Shell& shell) : shell_(shell) {}

  void emit(std::string_view event, const Json& payload) override;
  void allow_asset_file(const std::filesystem::path& file) override;
  void allow_asset_dir(const std::filesystem::path& dir) override;
  void run_on_main(std::function<void()> work) override;
  std::optional<std::filesystem::path> resource_dir() override;
  void exit(int code) override;

 private:
  // Not owned: the shell must outlive this handle, which keeps no other state.
  webshell::Shell& shell_;
};

}  // namespace zorv
