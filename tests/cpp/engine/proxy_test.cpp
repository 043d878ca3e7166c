/*
 * Sends engine commands to a LoopbackServer on the engine's own port and compares both ends: the
 * request the server recorded and the answer the caller got. Where a table gives each case its own
 * server, the recorded requests belong to that case alone, and the server must be gone before the
 * next one binds the port. Commands for the standalone engine also need a HeldEngine, made after
 * the server and so destroyed before it. Refusals, failed transfers, size limits and uploads are
 * covered the same way, and Base64 is checked without a server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

#include "core/base64.hpp"
#include "engine/engine_proxy.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/loopback_server.hpp"
#include "shell/app_state.hpp"
#include "support/invoke.hpp"

namespace zorv {
namespace {

using test::answer_text;

using test::Harness;
using test::HeldEngine;
using test::LoopbackServer;
using test::ScriptedReply;
using test::wait_until;

// Gives the same bytes for every request. They are captured by value, so the script stays valid
// after the argument is gone.
LoopbackServer::Script answer_with(std::string bytes) {
  return [bytes](const test::RecordedRequest&) { return ScriptedReply{bytes}; };
}

// The standalone engine's commands reach only the engine the studio started: one listens through the
// server on its port.
std::unique_ptr<HeldEngine> held_if_native(Harness& h, int port, const LoopbackServer& server) {
  // The other engine's port needs no held listener, so null is a normal result. The caller keeps
  // the pointer for as long as it makes calls.
  if (port != NATIVE_ENGINE_PORT) return nullptr;
  return std::make_unique<HeldEngine>(h.state.native_engine, server);
}

// A missing leading slash is added, a fragment is dropped, and spaces, quotes, angle brackets and
// bytes above 0x7F are percent-encoded. The query's own signs stay: "/a b?q=c d&e=@" is sent as
// "/a%20b?q=c%20d&e=@". A double slash is kept and not read as the start of a host name.
TEST(EngineProxy, PathsReachTheirOwnEngineUnchangedOrWithASlash) {
  struct Case {
    const char* command;
    int port;
    const char* path;
    const char* request_line;
  } cases[] = {
      {"engine_get", ENGINE_PORT, "system_stats", "GET /system_stats HTTP/1.1"},
      {"engine_get", ENGINE_PORT, "/history/42", "GET /history/42 HTTP/1.1"},
      {"engine_get", ENGINE_PORT, "", "GET / HTTP/1.1"},
      {"native_get", NATIVE_ENGINE_PORT, "/v1/jobs/ab?x=1#frag", "GET /v1/jobs/ab?x=1 HTTP/1.1"},
      {"native_get", NATIVE_ENGINE_PORT, "/caf\xC3\xA9", "GET /caf%C3%A9 HTTP/1.1"},
      {"engine_get", ENGINE_PORT, "//x", "GET //x HTTP/1.1"},
      {"engine_get", ENGINE_PORT, "/a b?q=c d&e=@", "GET /a%20b?q=c%20d&e=@ HTTP/1.1"},
      {"engine_get", ENGINE_PORT, "/view?filename=\"x\"<y>'", "GET /view?filename=%22x%22%3Cy%3E%27 HTTP/1.1"},
  };
  Harness h;
  for (const auto& c : cases) {
    LoopbackServer server(c.port, answer_with(LoopbackServer::response(200, "{}")));
    const auto held = held_if_native(h, c.port, server);
    const auto a = h.call(c.command, {{"path", c.path}});
    ASSERT_TRUE(a) << c.path << ": " << a.error();
    EXPECT_EQ(a->dump(), R"({"status":200,"body":"{}"})");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].request_line(), c.request_line);
    // Whatever the path holds, the Host header names the loopback address with the port of the
    // engine asked for.
    EXPECT_EQ(server.requests()[0].header("host"), "127.0.0.1:" + std::to_string(c.port));
  }
}

// Placed right after host and port, a path that begins with "@" would turn them into user
// information and name another host. Line breaks would end the request line and add headers. The
// server listens throughout, so an empty list at the end means nothing was sent, not that nobody
// was there to receive it.
TEST(EngineProxy, PathsThatCouldLeaveTheEngineAreRefusedBeforeAnythingIsSent) {
  LoopbackServer server(ENGINE_PORT, answer_with(LoopbackServer::response(200, "")));
  Harness h;
  // The path is named back with the characters a line cannot show written as their bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {{"@evil.example", "@evil.example"},
                                                                  {"/a@b", "/a@b"},
                                                                  {"/a\r\nX-Injected: 1", "/a\\x0D\\x0AX-Injected: 1"},
                                                                  {"\\\\evil", "\\\\evil"},
                                                                  {"/x\tY", "/x\\x09Y"},
                                                                  {"/x\x7F", "/x\\x7F"},
                                                                  {std::string("/x\0y", 4), "/x\\x00y"}};
  // The last path is built with an explicit length of 4, since the zero byte would otherwise end
  // it; the message still shows the "y" behind that byte.
  for (const auto& [path, shown] : cases) {
    const auto a = h.call("engine_get", {{"path", path}});
    EXPECT_EQ(answer_text(a), "Refused engine path: " + shown);
    EXPECT_EQ(a.kind(), FailureKind::refused) << shown;
    // A POST has to refuse the same paths as a GET.
    const auto p = h.call("engine_post", {{"path", path}, {"json", "{}"}});
    EXPECT_FALSE(p);
  }
  EXPECT_TRUE(server.requests().empty());
}

// An error status does not fail the call: 404 and 500 come back with status and body for the
// caller to judge. The body is always handed on as UTF-8: under windows-1252 the byte 0x80 becomes
// the euro sign, E2 82 AC. Without a charset, a byte that is not valid UTF-8, such as 0xFF,
// becomes the replacement character EF BF BD. A byte order mark beats the declared charset and is
// removed.
TEST(EngineProxy, EveryStatusIsAnHttpReplyWithItsBodyDecoded) {
  struct Case {
    int status;
    std::string body;
    std::string headers;
    std::string expected_body;
  } cases[] = {
      {404, R"({"detail":"Job not found"})", "", R"({"detail":"Job not found"})"},
      {500, "boom", "Content-Type: text/plain\r\n", "boom"},
      {302, "", "Location: http://example.com/\r\n", ""},  // not followed
      {200, "caf\xE9 \x80", "Content-Type: text/plain; charset=windows-1252\r\n", "caf\xC3\xA9 \xE2\x82\xAC"},
      {200, "caf\xE9", "Content-Type: text/plain; charset=\"ISO-8859-1\"\r\n", "caf\xC3\xA9"},
      {200, "ok\xFF!", "", "ok\xEF\xBF\xBD!"},
      {200, "\xEF\xBB\xBFhi", "Content-Type: text/plain; charset=windows-1252\r\n", "hi"},  // the mark wins
      {200, std::string("h\0i\0", 4), "Content-Type: text/plain; charset=utf-16le\r\n", std::string("hi")},
  };
  Harness h;
  for (const auto& c : cases) {
    LoopbackServer server(ENGINE_PORT, answer_with(LoopbackServer::response(c.status, c.body, c.headers)));
    const auto a = h.call("engine_get", {{"path", "/x"}});
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ((*a)["status"], c.status);
    EXPECT_EQ((*a)["body"], c.expected_body) << c.status << " " << c.headers;
  }
}

TEST(EngineProxy, PostsSendTheTextUnchangedWithTheJsonType) {
  for (const auto& [command, port] : {std::pair{"engine_post", ENGINE_PORT}, {"native_post", NATIVE_ENGINE_PORT}}) {
    LoopbackServer server(port, answer_with(LoopbackServer::response(200, R"({"id":"1"})")));
    Harness h;
    const auto held = held_if_native(h, port, server);
    // The text is not parsed on the way, so an empty one and one that is no JSON go out too. All
    // three reach the same server, so the recorded requests follow this order.
    for (const std::string json : {"", R"({ "a" : 1 })", "not json at all"}) {
      const auto a = h.call(command, {{"path", "/prompt"}, {"json", json}});
      ASSERT_TRUE(a) << a.error();
    }
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].request_line(), "POST /prompt HTTP/1.1");
    EXPECT_EQ(reqs[0].header("content-type"), "application/json");
    // An empty body still states its length as 0.
    EXPECT_EQ(reqs[0].header("content-length"), "0");
    EXPECT_EQ(reqs[1].body, R"({ "a" : 1 })");
    EXPECT_EQ(reqs[2].body, "not json at all");
    // A JSON object instead of its text never reaches the engine.
    EXPECT_EQ(answer_text(h.call(command, {{"path", "/prompt"}, {"json", {{"a", 1}}}})),
              std::string("invalid args `json` for command `") + command + "`: invalid type: map, expected a string");
    // Still three: the refused call added no request.
    EXPECT_EQ(server.requests().size(), 3u);
  }
}

// The engine down, an answer broken off, one that never came: each is its kind's sentence about the
// address, the transfer's own wording kept for the app log.
TEST(EngineProxy, TransportFailuresAreTheirKindsSentences) {
  // What decides the kind is whether the connection ended, not how much had arrived. Ten of 100
  // promised bytes followed by a close is engine_lost, while the same ten bytes on a connection
  // held open is timed_out.
  const struct {
    int port;
    ScriptedReply reply;  // no server without bytes or a hold
    FailureKind kind;
    const char* text;
  } cases[] = {
      {ENGINE_PORT, {}, FailureKind::engine_lost, "The engine stopped while it worked."},
      {ENGINE_PORT,
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b"},
       FailureKind::engine_lost,
       "The engine stopped while it worked."},
      {ENGINE_PORT, {"", true}, FailureKind::timed_out, "http://127.0.0.1:8190/slow did not answer in time."},
      {ENGINE_PORT,
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", true},
       FailureKind::timed_out,
       "http://127.0.0.1:8190/slow did not answer in time."},
  };
  for (const auto& c : cases) {
    // Stays empty for the first case, so nothing listens and the connection itself fails.
    std::optional<LoopbackServer> server;
    if (!c.reply.bytes.empty() || c.reply.hold_open)
      server.emplace(c.port, [&](const test::RecordedRequest&) { return c.reply; });
    // Calls the exchange directly to set a limit of one second, so the held connections end soon.
    const auto a = engine_exchange({c.port, "GET", "/slow", {}, "", std::chrono::seconds(1)});
    ASSERT_FALSE(a);
    EXPECT_EQ(std::pair(a.kind(), a.error()), std::pair(c.kind, std::string(c.text)));
    // The item carries the full address in every case, also where the sentence leaves it out.
    EXPECT_EQ(a.failure().item, "http://127.0.0.1:" + std::to_string(c.port) + "/slow");
  }
}

// An engine that takes a request and answers only after the program gave up on it: the call says so
// within the limit of its kind (the health record's is seconds), the late answer goes to a connection
// the program has closed, and the next call is served as usual.
TEST(EngineProxy, AnAnswerAfterTheProgramGaveUpGoesNowhere) {
  // Both are atomic because the script runs on the server's thread. They are declared before the
  // server, whose script refers to them, so they outlive it.
  std::atomic<bool> gave_up{false};
  std::atomic<int> answered{0};
  LoopbackServer server(NATIVE_ENGINE_PORT, [&](const test::RecordedRequest&) {
    // Only the first request is held back; later ones are answered at once. The wait is bounded,
    // so a call that never gives up fails the test and does not hang it.
    if (answered++ == 0) {
      EXPECT_TRUE(wait_until([&] { return gave_up.load(); }, std::chrono::seconds(30)));
    }
    return ScriptedReply{LoopbackServer::response(200, R"({"state":"ready"})")};
  });
  Harness h;
  HeldEngine held(h.state.native_engine, server);
  EXPECT_EQ(answer_text(h.call("native_get", {{"path", "/v1/health"}})),
            "http://127.0.0.1:8191/v1/health did not answer in time.");
  // Releases the late answer only after the first call has returned with its timeout.
  gave_up = true;
  EXPECT_EQ(answer_text(h.call("native_get", {{"path", "/v1/health"}})),
            "OK " + Json({{"status", 200}, {"body", R"({"state":"ready"})"}}).dump());
  // One request for each call: the one that timed out was not sent again.
  EXPECT_EQ(answered.load(), 2);
}

TEST(EngineUpload, SendsTheImageAndOverwritePartsWithAnExactLength) {
  LoopbackServer server(
      ENGINE_PORT, answer_with(LoopbackServer::response(200, R"({"name":"a.png","subfolder":"","type":"input"})")));
  Harness h;
  // The explicit length keeps the bytes behind the inner zero, and the line breaks and dashes
  // check that data resembling the multipart framing passes unchanged.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\x01--x", 14);
  const auto a = h.call_with_body("engine_upload", {{"name", "a.png"}}, bytes);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ((*a)["status"], 200);
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.request_line(), "POST /upload/image HTTP/1.1");
  const auto type = req.header("content-type");
  // Must hold before the next step, which takes everything after the first "=" as the boundary.
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
  // Each part is introduced by two dashes and the boundary; the closing line has two more dashes
  // after it.
  const std::string dash = "--" + type.substr(type.find('=') + 1);
  // The length covers the whole multipart body with its part headers, not just the image.
  EXPECT_EQ(req.header("content-length"), std::to_string(req.body.size()));
  const std::string expected = dash +
                               "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.png\"\r\n"
                               "Content-Type: application/octet-stream\r\n\r\n" +
                               bytes + "\r\n" + dash +
                               "\r\nContent-Disposition: form-data; name=\"overwrite\"\r\n\r\ntrue\r\n" + dash +
                               "--\r\n";
  EXPECT_EQ(req.body, expected);
}

// A raw quote would end the file name early, and a raw line break would start a new header. So the
// backslash is doubled, the quote gets a backslash, and the line break becomes %0D%0A.
TEST(EngineUpload, FileNamesCannotBreakOutOfTheirHeader) {
  LoopbackServer server(ENGINE_PORT, answer_with(LoopbackServer::response(200, "{}")));
  Harness h;
  ASSERT_TRUE(h.call_with_body("engine_upload", {{"name", "a\\b\"c\r\nX-Injected: 1.png"}}, ""));
  const auto body = server.requests().at(0).body;
  EXPECT_NE(body.find("filename=\"a\\\\b\\\"c%0D%0AX-Injected: 1.png\"\r\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos);
}

// Each answer may hold what its kind needs; one beyond that fails at once, saying so, and is never
// handed on cut short or as an empty success.
TEST(EngineProxy, AnswersLargerThanTheirKindAllowsFailNamingTheLimit) {
  const auto sized = [](size_t n) { return std::string(n, 'x'); };
  // Without a Content-Length the answer ends when the connection closes, so its size is known only
  // by counting what arrives.
  const auto no_length = [](const std::string& body) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;  // the bytes count, not the header
  };
  // The limit goes with the path, and the first two rows stand on its edge: 64 << 10 is 65536
  // bytes, which is answered, and one byte more fails. An error status gets no extra room, as the
  // 500 with 100 KiB shows.
  const struct {
    const char* command;
    int port;
    const char* path;
    std::string reply;
    std::string error;  // empty: answered
  } cases[] = {
      {"native_get", NATIVE_ENGINE_PORT, "/v1/health", LoopbackServer::response(200, sized(64 << 10)), ""},
      {"native_get", NATIVE_ENGINE_PORT, "/v1/health", LoopbackServer::response(200, sized((64 << 10) + 1)),
       "The engine's answer is larger than the 64 KiB the studio accepts."},
      {"native_get", NATIVE_ENGINE_PORT, "/v1/health", no_length(sized(1 << 20)),
       "The engine's answer is larger than the 64 KiB the studio accepts."},
      {"native_get", NATIVE_ENGINE_PORT, "/v1/jobs/a", LoopbackServer::response(200, sized((1 << 20) + 1)),
       "The engine's answer is larger than the 1 MiB the studio accepts."},
      {"engine_get", ENGINE_PORT, "/history/42", LoopbackServer::response(200, sized(2 << 20)), ""},
      {"engine_get", ENGINE_PORT, "/system_stats", LoopbackServer::response(500, sized(100 << 10)),
       "The engine's answer is larger than the 64 KiB the studio accepts."},
      {"engine_get", ENGINE_PORT, "/view?filename=a.png", LoopbackServer::response(200, sized(20 << 20)), ""},
  };
  Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    LoopbackServer server(c.port, answer_with(c.reply));
    const auto held = held_if_native(h, c.port, server);
    const auto a = h.call(c.command, {{"path", c.path}});
    if (c.error.empty()) {
      ASSERT_TRUE(a) << a.error();
      // The expected size is the reply without its head: everything after the blank line, whose
      // four bytes are taken off too.
      EXPECT_EQ((*a)["body"].get<std::string>().size(), c.reply.size() - c.reply.find("\r\n\r\n") - 4);
    } else {
      EXPECT_EQ(answer_text(a), c.error);
    }
  }
}

// Runs both ways, so each text must also be the one the encoder gives. "QQ==" is the single byte
// 0x41: its bits, filled up with zeros, make two groups of 16, each written Q, and two signs of
// padding. The last case uses "+" and "/", the values 62 and 63. Empty text decodes to no bytes
// and is no error.
TEST(Base64, DecodesCanonicalTextAndRoundTrips) {
  const std::pair<const char*, std::string> cases[] = {{"", ""},        {"QQ==", "A"},        {"QUI=", "AB"},
                                                       {"QUJD", "ABC"}, {"QUJDRA==", "ABCD"}, {"+/8=", "\xfb\xff"}};
  for (const auto& [input, bytes] : cases) {
    const auto d = decode_base64(input);
    ASSERT_TRUE(d) << input << ": " << d.error();
    EXPECT_EQ(*d, bytes);
    EXPECT_EQ(encode_base64(bytes), input);
  }
}

}  // namespace
}  // namespace zorv
