#pragma once
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace zorv::webshell {

/** Keeps the view on the app origin; user-clicked web links open in the system browser. */
void guard_navigation(WebKitWebView* view, std::string app_origin, std::string media_origin);

}  // namespace zorv::webshell
