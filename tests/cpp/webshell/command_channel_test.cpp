#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "webshell/command_channel.hpp"

namespace zorv::webshell {
namespace {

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
                         }};

  std::optional<Answer> send(const Json& message) {
    std::optional<Answer> answer;
    channel.receive(message, Responder([&](const Answer& a) { answer = a; }));
    return answer;
  }
};

TEST_F(ChannelFixture, InvokeReachesTheCommandHandlerWithItsArguments) {
  auto answer = send({{"key", "key-1"}, {"kind", "invoke"}, {"name", "applog"}, {"args", {{"line", "x"}}}});
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(**answer, (Json{{"echo", "applog"}}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].payload, (Json{{"line", "x"}}));
  send({{"key", "key-1"}, {"kind", "invoke"}, {"name", "paths"}});
  EXPECT_EQ(calls.at(1).payload, Json::object()) << "missing arguments are an empty object";
}

TEST_F(ChannelFixture, ShellOperationsGoToTheOperationHandler) {
  auto answer = send({{"key", "key-1"}, {"kind", "op"}, {"name", "minimize"}, {"args", Json::object()}});
  ASSERT_TRUE(answer && answer->ok());
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].first, "minimize");
  EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelFixture, MessagesWithoutTheKeyOrMalformedAreRefusedUnread) {
  const Json refused[] = {
      {{"key", "guess"}, {"kind", "invoke"}, {"name", "applog"}},
      {{"kind", "invoke"}, {"name", "applog"}},
      {{"key", 1}, {"kind", "invoke"}, {"name", "applog"}},
      {{"key", "key-1"}, {"kind", "other"}, {"name", "applog"}},
      {{"key", "key-1"}, {"kind", "invoke"}},
      {{"key", "key-1"}, {"kind", "invoke"}, {"name", 5}},
      Json("key-1"),
      Json(),
  };
  for (const auto& message : refused) {
    auto answer = send(message);
    ASSERT_TRUE(answer) << message.dump();
    ASSERT_FALSE(answer->ok()) << message.dump();
    EXPECT_EQ(answer->error(), "The command channel refused this call.");
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(ops.empty());
}

TEST_F(ChannelFixture, ALoneSurrogateIsNamedByItsArgumentNotRefusedAsAWhole) {
  const std::string head = R"({"key":"key-1","kind":"invoke","name":"editor_write_text","args":)";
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
    std::optional<Answer> answer;
    channel.receive_text(head + c.args + "}", Responder([&](const Answer& a) { answer = a; }));
    ASSERT_TRUE(answer && answer->ok()) << c.args;
    ASSERT_EQ(calls.size(), 1u) << c.args;
    EXPECT_EQ(calls[0].lone_surrogate_args, c.broken) << c.args;
    EXPECT_EQ(calls[0].payload["path"], c.path) << c.args;
  }
  std::optional<Answer> answer;
  channel.receive_text(R"({"key":"key-1","kind":"invoke","name":"\ud800"})",
                       Responder([&](const Answer& a) { answer = a; }));
  ASSERT_TRUE(answer && !answer->ok());
  EXPECT_EQ(answer->error(), "The command channel refused this call.");
}

}  // namespace
}  // namespace zorv::webshell
