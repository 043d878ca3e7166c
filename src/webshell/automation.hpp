#pragma once
// WebDriver control, only when the driver started the program with --automation.
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace zorv::webshell {

/** Lets a WebDriver session drive `view` (created with "is-controlled-by-automation"). */
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace zorv::webshell
