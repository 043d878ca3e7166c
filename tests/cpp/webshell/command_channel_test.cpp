/*
 * Drives the command channel the way the page does, with messages made of a key, a call id, a
 * kind, arguments and a name. The channel checks the message first, then passes an "invoke" to the
 * call handler and an "op" to the operation handler. An invoke carries its arguments as unread
 * text that a later step parses, whereas an operation gets them already parsed. The fixture
 * records what reaches either handler, so a test can also show that a refused message reached
 * neither.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "webshell/command_channel.hpp"

namespace zorv::webshell {
namespace {

// Small enough that a test can build a text of exactly the limit or one byte more. The body limit
// is ten times larger, so a refusal at 1001 bytes can come only from the message limit.
constexpr uint64_t kLimit = 1000;

// The handlers write to `calls` and `ops` through `this`, so both are declared before the channel:
// they are built first and destroyed last. Both lists grow over a test unless it clears them.
struct ChannelFixture : ::testing::Test {
  std::vector<Call> calls;
  std::vector<std::pair<std::string, Json>> ops;
  CommandChannel channel{"key-1",
                         [this](Call call, const Responder& respond) {
                           calls.push_back(call);
                           respond.answer(Json{{"echo", call.name}});
                         },
                         [this](std::string_view op, const Json& args) -> Answer {
                           ops.emplace_back(std::string(op), args);
                           return Json(nullptr);
                         },
                         std::make_shared<PageOutbox>(),
                         {"applog", "engine_upload", "editor_write_text"},
                         CallLimits{.message = kLimit, .body = 10 * kLimit}};

  // An empty optional stands for a part the message lacks, which is not the same as an empty text.
  static PageMessage message(std::optional<std::string> key, std::optional<std::string> kind,
                             std::optional<std::string> name, std::optional<std::string> args = "{}") {
    return PageMessage{std::move(key), "x1y2.7", std::move(kind), std::move(args), std::move(name)};
  }

  // The responder writes to a local variable, so it has to be used before `receive` returns. If no
  // answer came, the check fails and a failure is returned in its place, so the test can go on
  // without reading an empty optional.
  Answer send(const PageMessage& m) {
    std::optional<Answer> answer;
    channel.receive(m, Responder([&](const Answer& a) { answer = a; }));
    EXPECT_TRUE(answer) << "answered at once";
    return answer.value_or(fail(FailureKind::other, "", "no answer"));
  }

  // What the worker that runs the command does first.
  static Result<void> read(Call& call) { return std::exchange(call.read_payload, nullptr)(call); }
};

// The shell's script sends the key, the call's id, its kind, the arguments' JSON text and the name,
// each on a line of its own; the name is the rest, whatever it holds.
TEST(PageMessageText, ItsPartsAreReadInOrderAndTheNameIsTheRest) {
  using Parts = std::vector<std::optional<std::string>>;
  const auto parts = [](const PageMessage& m) { return Parts{m.key, m.call_id, m.kind, m.args, m.name}; };
  const struct {
    std::string text;
    Parts parts;
  } cases[] = {
      {"key-1\nx1y2.7\ninvoke\n{\"a\":\"b c\"}\napplog", {"key-1", "x1y2.7", "invoke", R"({"a":"b c"})", "applog"}},
      {"k\n1\nop\n{}\nname\nwith lines\n", {"k", "1", "op", "{}", "name\nwith lines\n"}},
      {"k\n1\ninvoke\n{}\n", {"k", "1", "invoke", "{}", ""}},
      {"k\n1\ninvoke\n{}", {"k", "1", "invoke", std::nullopt, std::nullopt}},
      {"k\n1", {"k", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"guess", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  // A part counts only once its newline has come: "k\n1" has a key but no call id, and "guess" has
  // not even a key. The name is whatever follows the fourth newline, so it is empty when the text
  // ends there and absent when that newline is.
  for (const auto& c : cases) EXPECT_EQ(parts(read_page_message(c.text)), c.parts) << c.text;
}

TEST_F(ChannelFixture, InvokeHandsOnItsArgumentsAsTextForTheWorkerToRead) {
  const auto answer = send(message("key-1", "invoke", "applog", R"({"line":"x"})"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, (Json{{"echo", "applog"}}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].payload, Json::object()) << "nothing is read on the main thread";
  ASSERT_TRUE(calls[0].read_payload);
  // `read` takes the reader out of the call before running it, so it can run only once for each
  // call.
  ASSERT_TRUE(read(calls[0]).ok());
  EXPECT_EQ(calls[0].payload, (Json{{"line", "x"}}));
  // The channel accepts the array, since it does not parse the text; the refusal appears only when
  // the worker reads it.
  ASSERT_TRUE(send(message("key-1", "invoke", "applog", "[1]")).ok());
  EXPECT_EQ(read(calls.at(1)).error(), "The command channel refused this call.") << "arguments are an object";
}

TEST_F(ChannelFixture, ShellOperationsGoToTheOperationHandler) {
  const auto answer = send(message("key-1", "op", "minimize", R"({"a":1})"));
  ASSERT_TRUE(answer.ok());
  ASSERT_EQ(ops.size(), 1u);
  // Unlike an invoke, the operation receives its arguments as a parsed object.
  EXPECT_EQ(ops[0], (std::pair<std::string, Json>{"minimize", Json{{"a", 1}}}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelFixture, MessagesWithoutTheKeyOrMalformedAreRefusedUnread) {
  const PageMessage refused[] = {
      message("guess", "invoke", "applog"),     message(std::nullopt, "invoke", "applog"),
      message("key-1", "other", "applog"),      message("key-1", "invoke", std::nullopt),
      message("key-1", std::nullopt, "applog"),
  };
  for (const auto& m : refused) EXPECT_EQ(send(m).error(), "The command channel refused this call.");
  // Absent arguments are refused on receipt, whereas arguments of the wrong shape are found only
  // on reading.
  EXPECT_EQ(send(message("key-1", "invoke", "applog", std::nullopt)).error(), "The command channel refused this call.")
      << "no arguments";
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(ops.empty());
}

// Only a call of the app page, named as the shell's script names its calls, is answered by its id;
// any other message gets its refusal on its own reply.
TEST_F(ChannelFixture, OnlyTheAppPagesCallsAreAnsweredByTheirId) {
  const struct {
    std::optional<std::string> key, id;
    bool by_id;
  } cases[] = {
      {"key-1", "x1y2.7", true},      {"key-1", "0.1", true},
      {"key-1", std::nullopt, false}, {"key-1", "", false},
      {"key-1", "a b", false},        {"key-1", "\xC3\xA9.1", false},
      {"key-1", "X.1", false},        {"key-1", std::string(65, 'a'), false},
      {"guess", "x1y2.7", false},     {std::nullopt, "x1y2.7", false},
  };
  for (const auto& c : cases) {
    PageMessage m = message(c.key, "invoke", "applog");
    m.call_id = c.id;
    // An id passes with lower-case letters, digits and a dot; an empty one, a space, a capital, a
    // non-ASCII letter or 65 characters make it fail. A good id does not help when the key is
    // wrong or absent.
    EXPECT_EQ(channel.responder_for(m).has_value(), c.by_id)
        << c.key.value_or("(no key)") << " " << c.id.value_or("(no id)");
  }
}

TEST_F(ChannelFixture, ArgumentsOverTheLimitAreRefusedInWordsUnread) {
  // Spaces are not valid JSON, so an error that speaks of size shows that the length is judged
  // before any parsing.
  EXPECT_EQ(send(message("key-1", "invoke", "engine_upload", std::string(kLimit + 1, ' '))).error(),
            "The data sent (1001 bytes) is larger than the 1000 bytes the studio accepts.");
  EXPECT_EQ(send(message("key-1", "invoke", "no_such_command", std::string(kLimit + 1, ' '))).error(),
            "The data sent (1001 bytes) is larger than the 1000 bytes the studio accepts.");
  EXPECT_TRUE(calls.empty());
  // Two braces and 998 spaces make exactly 1000 bytes: the limit itself is still accepted.
  EXPECT_TRUE(send(message("key-1", "invoke", "engine_upload", "{}" + std::string(kLimit - 2, ' '))).ok());
}

// An unknown name is handed on for its answer with nothing of its arguments read; an operation is
// always the shell's own.
TEST_F(ChannelFixture, AnUnknownCommandIsAnsweredWithItsArgumentsUnread) {
  // Blank text would fail as JSON, so success at both sizes shows that nothing tried to parse it.
  for (const uint64_t size : {uint64_t(2), kLimit}) {
    calls.clear();
    ASSERT_TRUE(send(message("key-1", "invoke", "no_such_command", std::string(size, ' '))).ok());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "no_such_command");
    EXPECT_FALSE(calls[0].read_payload);
  }
  // The same name sent as an operation goes to the other handler with its arguments parsed, so the
  // list of known commands has no say here.
  ASSERT_TRUE(send(message("key-1", "op", "no_such_command", R"({"a":1})")).ok());
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].second, (Json{{"a", 1}}));
}

TEST_F(ChannelFixture, ALoneSurrogateIsNamedByItsArgumentNotRefusedAsAWhole) {
  // A lone surrogate is read as U+FFFD, the bytes EF BF BD. The first expected text is split in
  // two literals because "b" is a hex digit and would otherwise be taken into the escape before
  // it.
  const struct {
    const char* args;
    std::vector<std::string> broken;
    const char* path;  // as the body would read it
  } cases[] = {
      {R"({"path":"a\ud800b","text":"t"})",
       {"path"},
       "a\xEF\xBF\xBD"
       "b"},
      {R"({"path":"\uDC00","text":"t"})", {"path"}, "\xEF\xBF\xBD"},
      {R"({"path":"x","text":"\ud83d"})", {"text"}, "x"},
      {R"({"path":"\ud83d\ude00","text":"t"})", {}, "\xF0\x9F\x98\x80"},  // a pair is one character
      {R"({"path":"\\ud800","text":"t"})", {}, "\\ud800"},                // an escaped backslash, then text
  };
  for (const auto& c : cases) {
    calls.clear();
    ASSERT_TRUE(send(message("key-1", "invoke", "editor_write_text", c.args)).ok()) << c.args;
    ASSERT_EQ(calls.size(), 1u) << c.args;
    ASSERT_TRUE(read(calls[0]).ok()) << c.args;
    // Reading succeeds even with a broken argument; the call just lists its name, leaving the
    // decision to the command.
    EXPECT_EQ(calls[0].lone_surrogate_args, c.broken) << c.args;
    EXPECT_EQ(calls[0].payload["path"], c.path) << c.args;
  }
}

}  // namespace
}  // namespace zorv::webshell
