#pragma once
// The script the shell puts into the app page before the page's own scripts run.
#include <string>
#include <string_view>

namespace zorv::webshell {

/**
 * Defines `window.__zorvShell` {invoke, op, mediaBase, onEvents(sink) -> remove} for the app origin's top frame
 * only. `key` guards the command channel: frames that do not get this script cannot call it.
 */
std::string shell_init_script(std::string_view app_origin, std::string_view key, std::string_view media_base);

}  // namespace zorv::webshell
