#pragma once
// The web view's permission requests, answered by the shell's rule (permission_rule.hpp) as they
// come, so none is left to WebKit's own answer or to a prompt.
typedef struct _WebKitWebView WebKitWebView;

namespace zorv::webshell {

/**
 * The requesting page is the address the view shows: WebKitGTK names no frame or origin for a
 * capture request, and the app page's own policy lets no frame of another origin in. `notifications`
 * is read at each request and must outlive the view.
 */
void answer_permission_requests(WebKitWebView* view, const bool* notifications);

}  // namespace zorv::webshell
