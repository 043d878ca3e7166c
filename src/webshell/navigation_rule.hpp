#pragma once
// Where the web view may go: only the app origin stays inside it.
#include <string_view>

namespace zorv::webshell {

enum class NavigationVerdict { Stay, OpenInBrowser, Refuse };

/** Whether `uri` is `origin` itself or an address below it (not a longer host that begins alike). */
bool starts_with_origin(std::string_view uri, std::string_view origin);

/**
 * `new_window`: the page asked for another window (target "_blank", window.open), which the shell
 * never opens inside itself. `user_gesture`: a click or key started it; only then does a link to
 * the web leave for the system browser. `media_origin` addresses carry the run's token and are
 * never handed out.
 */
NavigationVerdict judge_navigation(std::string_view uri, std::string_view app_origin, std::string_view media_origin,
                                   bool new_window, bool user_gesture);

}  // namespace zorv::webshell
