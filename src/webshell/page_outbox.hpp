#pragma once
// What the program sends the page: events and the answers to its calls, queued from any thread in
// the order sent and delivered on the main loop, all that waits in one call of a fixed page function
// per turn of the loop, as one JSON text. No script value is made in the program for an answer:
// WebKit drops the script context a message came in once the page has been idle for a while, and a
// value from a dropped context breaks WebKit's heap.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/call.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace zorv::webshell {

class PageOutbox : public std::enable_shared_from_this<PageOutbox> {
 public:
  /** Main thread, once the view exists (none once it is gone). What was sent before waits for it. */
  void attach(WebKitWebView* view);
  /** Any thread. */
  void emit(std::string_view event, const Json& payload);
  /** Any thread: the page's call `call_id` settled with `outcome`, {"value": ...} or {"error": "..."}. */
  void settle(std::string_view call_id, const Json& outcome);

 private:
  // `entry` is the JSON text of one element of the batch.
  void queue(std::string entry);
  void deliver();

  std::mutex mutex_;
  std::string batch_;  // the JSON array's elements so far, each after a comma
  bool scheduled_ = false;
  WebKitWebView* view_ = nullptr;  // main thread only
};

/** The JSON text of an answer as the page settles its call with it. */
Json call_outcome(const Answer& answer);

}  // namespace zorv::webshell
