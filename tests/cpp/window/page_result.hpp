#pragma once
// Runs a small page in a real web view until it reports what came of it in its title.
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace zorv::webshell {

/**
 * Loads `html` as the page at `uri` and runs the main loop until the page sets its title to
 * "done: <result>"; answers the result, or "no answer" when none came within two minutes.
 */
std::string page_result(WebKitWebView* view, const char* html, const char* uri);

}  // namespace zorv::webshell
