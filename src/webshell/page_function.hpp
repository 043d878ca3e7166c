#pragma once
// Runs a fixed script body in the page with named text arguments. Only the arguments carry data,
// so nothing from the program's data ever becomes part of the script's source.
#include <initializer_list>
#include <string>
#include <utility>

typedef struct _WebKitWebView WebKitWebView;

namespace zorv::webshell {

/** Main thread. Fire and forget: the page may be gone or busy loading another document. */
void call_page_function(WebKitWebView* view, const char* body,
                        std::initializer_list<std::pair<const char*, const std::string&>> args);

}  // namespace zorv::webshell
