#pragma once
// The answers to the page's calls, delivered into the page as JSON text by the call's id. No script
// value is made in the program for an answer: WebKit drops the script context a message came in
// once the page has been idle for a while, and a value from a dropped context breaks WebKit's heap.
#include <memory>
#include <string>

#include "commands/call.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace zorv::webshell {

class PageAnswers : public std::enable_shared_from_this<PageAnswers> {
 public:
  /** Main thread: the view the calls come from; none once it is gone. */
  void attach(WebKitWebView* view);
  /** A responder for the page's call `call_id`; it may answer from any thread. */
  Responder responder(std::string call_id);

 private:
  // `outcome` is the JSON text of {"value": ...} or {"error": "..."}.
  void settle(const std::string& call_id, const std::string& outcome);

  WebKitWebView* view_ = nullptr;  // main thread only
};

}  // namespace zorv::webshell
