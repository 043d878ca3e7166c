#pragma once
// The page's calls: `__zorvShell.invoke(name, args)` for program commands and `op(name, args)` for
// the shell's own operations. Each call is a promise in the page, settled exactly once. A call's
// arguments come as JSON text: small ones in the script message itself, larger ones (long project
// texts) as the body of a request to the app origin, read off the window's loop. A file the page
// sends (`upload(name, args, blob)`) is the binary body of such requests as it is, a few MiB each
// (see upload_parts.hpp), its arguments in a header.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "commands/call.hpp"
#include "webshell/page_outbox.hpp"
#include "webshell/upload_parts.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace zorv::webshell {

/**
 * One message from the page: a single text, its parts on lines of their own in this order: the key,
 * the call's id, its kind, the arguments' JSON text (which has no line break), then the name, which
 * is the rest. WebKit carries a text far more cheaply than an object, whose every part it converts.
 */
struct PageMessage {
  std::optional<std::string> key, call_id, kind;
  /** The arguments' JSON text, read by the worker that runs the command; none in a malformed text. */
  std::optional<std::string> args;
  std::optional<std::string> name;
};

/** The parts of a message's text, as many as it has. */
PageMessage read_page_message(std::string_view text);

/** How much a call may carry: in a script message, converted on the window's loop, and as a body. */
struct CallLimits {
  /** The largest file the page uploads (Generate refuses a larger source). */
  static constexpr uint64_t kLargestUpload = uint64_t(400) << 20;
  /** Copying this much text out of a message holds the window's loop for a few milliseconds. */
  uint64_t message = uint64_t(256) << 10;
  /** That file in Base64 (the Zorv Engine takes its pictures as data URLs in JSON), and room for the rest. */
  uint64_t body = (kLargestUpload + 2) / 3 * 4 + (uint64_t(1) << 20);
};

class CommandChannel {
 public:
  /** Runs on the main thread; the responder may answer later from any thread. */
  using CommandHandler = std::function<void(Call, const Responder&)>;
  /** The shell's own operations, answered at once. */
  using OpHandler = std::function<Answer(std::string_view op, const Json& args)>;
  /**
   * The program's command names: a call of another is answered unread, by the page before it sends
   * anything. With none, every name is taken for a command.
   */
  using CommandNames = std::vector<std::string>;

  static constexpr const char* kHandlerName = "zorv";
  /** Where on the app origin the page posts a call's arguments as a body: this, then the command's name. */
  static constexpr const char* kBodyPath = "/__call/";

  CommandChannel(std::string key, CommandHandler commands, OpHandler ops, std::shared_ptr<PageOutbox> outbox,
                 CommandNames known = {}, CallLimits limits = {});
  /**
   * Main thread: takes the page's messages from `manager`, and gives the app origin's top frame the
   * script that sends them (with the key, the limits and the media server's `media_base`) before any
   * of the page runs.
   */
  void attach(WebKitUserContentManager* manager, std::string_view media_base);

  /** Main thread: how a call of the app page is answered later; none for any other message. */
  std::optional<Responder> responder_for(const PageMessage& message) const;

  /**
   * Main thread: one message from the page. An unknown command and arguments over the message's
   * limit are answered with the arguments unread; a command's arguments are handed on as text, read
   * by the worker that runs it.
   */
  void receive(PageMessage message, const Responder& respond);

  /** Main thread: a call whose arguments are the request's body, answered as the response's body. */
  void receive_body(WebKitURISchemeRequest* request);

 private:
  std::string key_;
  CommandHandler commands_;
  OpHandler ops_;
  std::shared_ptr<PageOutbox> outbox_;
  std::unordered_set<std::string> known_;
  std::string names_json_;
  CallLimits limits_;
  UploadParts uploads_;

  bool from_app_page(const PageMessage& message) const;
  bool is_command(const std::string& name) const { return known_.empty() || known_.contains(name); }
  void dispatch(Call call, std::shared_ptr<const std::string> args, const Responder& respond);
  /** Main thread: one part of a file the page sends; its last part runs the call. */
  void take_part(Call call, UploadParts::Part part, const Responder& respond);
};

/** "The data sent (<size>) is larger than the <limit> the studio accepts." */
Failure call_too_large(uint64_t size, uint64_t limit);

}  // namespace zorv::webshell
