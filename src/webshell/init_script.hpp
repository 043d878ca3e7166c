#pragma once
// The script the shell puts into the app page before the page's own scripts run.
#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::webshell {

struct ShellScriptValues {
  std::string_view app_origin;
  /** Guards the command channel: frames that do not get this script cannot call it. */
  std::string_view key;
  std::string_view media_base;
  /** Where on the app origin a call larger than `message_limit` posts its arguments as a body. */
  std::string_view body_path;
  /** The program's command names as a JSON array: a call of another is refused before it is sent. */
  std::string_view commands_json;
  uint64_t message_limit;
  /** Larger arguments are refused by the page before anything is sent. */
  uint64_t body_limit;
};

/**
 * Defines `window.__zorvShell` {invoke, upload, op, mediaBase, onEvents(sink) -> remove} for the app origin's
 * top frame only, and the function the program delivers its answers and events through.
 */
std::string shell_init_script(const ShellScriptValues& values);

}  // namespace zorv::webshell
