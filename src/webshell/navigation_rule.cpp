/*
 * Decides by plain text comparison where an address may open. The order of the tests carries the
 * policy: media addresses are refused first, new windows are settled next, and only then can an
 * address stay in the view.
 */
#include "webshell/navigation_rule.hpp"

#include <cctype>

namespace zorv::webshell {
namespace {

bool has_scheme(std::string_view uri, std::string_view scheme) {
  if (uri.size() <= scheme.size() || uri[scheme.size()] != ':') return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
  return true;
}

}  // namespace

bool starts_with_origin(std::string_view uri, std::string_view origin) {
  if (origin.empty() || uri.substr(0, origin.size()) != origin) return false;
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
}

NavigationVerdict judge_navigation(std::string_view uri, std::string_view app_origin, std::string_view media_origin,
                                   bool new_window, bool user_gesture) {
  // Media addresses are http, so a clicked one would otherwise pass the web test and leave with
  // its token.
  if (starts_with_origin(uri, media_origin)) return NavigationVerdict::Refuse;
  const bool web = has_scheme(uri, "https") || has_scheme(uri, "http") || has_scheme(uri, "mailto");
  if (new_window) return web && user_gesture ? NavigationVerdict::OpenInBrowser : NavigationVerdict::Refuse;
  if (starts_with_origin(uri, app_origin)) return NavigationVerdict::Stay;
  // Frames the page makes itself: blank and srcdoc frames, its own blob and data documents.
  if (uri == "about:blank" || uri == "about:srcdoc" || has_scheme(uri, "blob") || has_scheme(uri, "data"))
    return NavigationVerdict::Stay;
  return web && user_gesture ? NavigationVerdict::OpenInBrowser : NavigationVerdict::Refuse;
}

}  // namespace zorv::webshell
