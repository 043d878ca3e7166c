#pragma once
// The page's calls: `__zorvShell.invoke(name, args)` for program commands and `op(name, args)` for
// the shell's own operations. Each call is a promise in the page, settled exactly once.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/call.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace zorv::webshell {

class CommandChannel {
 public:
  /** Runs on the main thread; the responder may answer later from any thread. */
  using CommandHandler = std::function<void(Call, const Responder&)>;
  /** The shell's own operations, answered at once. */
  using OpHandler = std::function<Answer(std::string_view op, const Json& args)>;

  CommandChannel(std::string key, CommandHandler commands, OpHandler ops);
  void attach(WebKitUserContentManager* manager);

  static constexpr const char* kHandlerName = "zorv";

  /** Main thread: one message from the page as JSON text. Answers through `respond`. */
  void receive_text(std::string_view json, const Responder& respond);
  /** Main thread: one message already read; the named arguments held a lone surrogate. */
  void receive(const Json& message, const Responder& respond, std::vector<std::string> lone_surrogate_args = {});

 private:
  std::string key_;
  CommandHandler commands_;
  OpHandler ops_;
};

}  // namespace zorv::webshell
