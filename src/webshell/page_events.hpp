#pragma once
// Events to the page: queued from any thread, delivered in order on the main loop, in batches.
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "core/json.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace zorv::webshell {

class PageEvents {
 public:
  /** Main thread, once the view exists. Events emitted before that wait for it. */
  void attach(WebKitWebView* view);
  /** Any thread. */
  void emit(std::string_view event, const Json& payload);

 private:
  void deliver();

  std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> queue_;  // name, payload as JSON text
  bool scheduled_ = false;
  WebKitWebView* view_ = nullptr;  // main thread only
};

}  // namespace zorv::webshell
