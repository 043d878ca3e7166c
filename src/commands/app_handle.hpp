#pragma once
// The one seam between the program and the desktop shell. The real shell (src/webshell) and the
// recording shell used by tests and zorv-invoke both implement it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/json.hpp"

namespace zorv {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  /** Sends a named event to the page; callable from any thread, delivered in order. */
  virtual void emit(std::string_view event, const Json& payload) = 0;

  /** Lets the page load this file, or this folder and everything below it, for the rest of the run. */
  virtual void allow_asset_file(const std::filesystem::path& file) = 0;
  virtual void allow_asset_dir(const std::filesystem::path& dir) = 0;

  /** Runs work on the event-loop (GTK main) thread; callable from any thread. */
  virtual void run_on_main(std::function<void()> work) = 0;

  /** The shell's resource folder (the program's own folder), when it can tell. */
  virtual std::optional<std::filesystem::path> resource_dir() = 0;

  /** Ends the event loop; the process exits with this code after the shell's clean-up. */
  virtual void exit(int code) = 0;
};

}  // namespace zorv
