#pragma once
// The page's calls: `__zorvShell.invoke(name, args)` for program commands and `op(name, args)` for
// the shell's own operations. Each call is a promise in the page, settled exactly once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/call.hpp"
#include "webshell/page_answers.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace zorv::webshell {

/** One message from the page as the main thread reads it, its arguments still unread. */
struct PageMessage {
  std::optional<std::string> key, kind, name;
  /** The length of the arguments' JSON text as the page counted it (UTF-16 units, at most its bytes). */
  uint64_t args_length = 0;
  /** Main thread: the arguments' JSON text, converted when asked; none when they are no text. */
  std::function<std::optional<std::string>()> args_text;
  /** The page's name for the call, by which its answer finds the waiting promise. */
  std::optional<std::string> call_id;
};

class CommandChannel {
 public:
  /** Runs on the main thread; the responder may answer later from any thread. */
  using CommandHandler = std::function<void(Call, const Responder&)>;
  /** The shell's own operations, answered at once. */
  using OpHandler = std::function<Answer(std::string_view op, const Json& args)>;

  static constexpr const char* kHandlerName = "zorv";
  /** The largest file the page uploads (Generate refuses a larger source). */
  static constexpr uint64_t kLargestUpload = uint64_t(400) << 20;
  /** A call's arguments: that file in Base64, and room for the rest of the call. */
  static constexpr uint64_t kArgsLimit = (kLargestUpload + 2) / 3 * 4 + (uint64_t(1) << 20);

  CommandChannel(std::string key, CommandHandler commands, OpHandler ops, uint64_t args_limit = kArgsLimit);
  /**
   * Main thread: takes the page's messages from `manager`, and gives the app origin's top frame the
   * script that sends them (with the key and the media server's `media_base`) before any of the page runs.
   */
  void attach(WebKitUserContentManager* manager, std::string_view media_base);
  /** Main thread: the view whose page the answers go to; none once it is gone. */
  void answer_into(WebKitWebView* view);

  /** Main thread: how a call of the app page is answered; none for any other message. */
  std::optional<Responder> responder_for(const PageMessage& message) const;

  /**
   * Main thread: one message from the page. A command's arguments are handed on as text, read by
   * the worker that runs it; larger ones than the limit are refused before they are converted.
   */
  void receive(const PageMessage& message, const Responder& respond);

 private:
  std::string key_;
  CommandHandler commands_;
  OpHandler ops_;
  uint64_t args_limit_;
  std::shared_ptr<PageAnswers> answers_ = std::make_shared<PageAnswers>();

  bool from_app_page(const PageMessage& message) const;
};

}  // namespace zorv::webshell
