/*
 * Sends requests with perform to a small local server and checks the answers, the callbacks and
 * the kinds of failure. The fixture starts the server once for its whole suite and the tests reach
 * it through url(), which needs the port read during set-up. An answer with an error status is
 * still a result; a failure stands for a transfer that was refused, stopped or never completed.
 * The last two tests need no server.
 */
#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace zorv::net {
namespace {

using nlohmann::json;

// The members are static because the suite's set-up and tear-down run outside of any single test
// object. Tests share the one server.
class EchoServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    platform::SpawnOptions o;
    o.program = "python3";
    o.args = {std::string(ZORV_SOURCE_DIR) + "/tests/cpp/net/echo_server.py", (*dir_ / "port").string()};
    o.stdout_mode = o.stderr_mode = platform::Stdio::Null;
    // The server must not live on if the test program dies before the tear-down.
    o.die_with_parent = true;
    auto child = platform::Child::spawn(o);
    ASSERT_TRUE(child) << child.error();
    server_ = new platform::Child(std::move(*child));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The server reports its port through the file named in its arguments. While that file is
    // missing or empty the read fails and is tried again every 20 ms, for up to 20 seconds.
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(*dir_ / "port");
      if (in >> port_ && port_ > 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "echo server did not start";
  }
  static void TearDownTestSuite() {
    // The server is ended and waited for before its folder is deleted, so that it neither stays
    // behind as a zombie nor uses a folder that is gone.
    server_->kill();
    server_->wait();
    delete server_;
    delete dir_;
  }
  static std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  static inline test::TempDir* dir_ = nullptr;
  static inline platform::Child* server_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(EchoServer, GetPostAndErrorStatuses) {
  HttpRequest get;
  get.url = url("/echo?a=1");
  get.headers = {"X-One: 1"};
  auto r = perform(get);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->header("x-test"), "yes");
  EXPECT_TRUE(r->request_sent);
  const auto echoed = json::parse(r->body);
  EXPECT_EQ(echoed["method"], "GET");
  EXPECT_EQ(echoed["path"], "/echo?a=1");
  EXPECT_EQ(echoed["headers"]["x-one"], "1");

  HttpRequest post;
  post.method = "POST";
  post.url = url("/echo");
  post.body = R"({"k":"v"})";
  post.headers = {"Content-Type: application/json"};
  r = perform(post);
  ASSERT_TRUE(r);
  EXPECT_EQ(json::parse(r->body)["body"], R"({"k":"v"})");
  // libcurl can add "Expect: 100-continue" to a POST and then hold the body back until the server
  // agrees; requests sent here must not carry it.
  EXPECT_FALSE(json::parse(r->body)["headers"].contains("expect"));

  HttpRequest missing;
  missing.url = url("/status/404");
  r = perform(missing);
  ASSERT_TRUE(r);  // an error status is still a response
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "status body");
}

TEST_F(EchoServer, MultipartCarriesFileNameAndData) {
  HttpRequest up;
  up.method = "POST";
  up.url = url("/echo");
  // The data holds a zero byte, so its length of 9 is given; without it the string would end after
  // "PNG". The second part has no file name or type and goes out as a plain field.
  up.form = {{"image", "a.png", "image/png", std::string("\x89PNG\0data", 9)}, {"overwrite", "", "", "true"}};
  auto r = perform(up);
  ASSERT_TRUE(r);
  const auto body = json::parse(r->body)["body"].get<std::string>();
  EXPECT_NE(body.find("name=\"image\"; filename=\"a.png\""), std::string::npos);
  EXPECT_NE(body.find("Content-Type: image/png"), std::string::npos);
  EXPECT_NE(body.find(std::string("\x89PNG\0data", 9)), std::string::npos);
  EXPECT_NE(body.find("name=\"overwrite\""), std::string::npos);
}

TEST_F(EchoServer, RedirectsOnlyWhenAskedAndHttpsOnlyRefusesHttp) {
  HttpRequest r1;
  r1.url = url("/redirect");
  auto r = perform(r1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 302);
  // The same request is sent again with one setting changed, so the setting alone explains the
  // different answer.
  r1.follow_redirects = true;
  r = perform(r1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body)["path"], "/echo");

  // The address is plain http, so the request is refused by its scheme although the server would
  // answer it.
  r1.https_only = true;
  r = perform(r1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.kind(), FailureKind::unsupported);
}

TEST_F(EchoServer, StreamingStallsAndAborts) {
  std::string streamed;
  HttpRequest big;
  big.url = url("/big");
  // Returning true lets the transfer go on. With this callback set the body is handed over in
  // chunks, and the response's own body stays empty.
  big.on_body = [&](std::string_view chunk) {
    streamed += chunk;
    return true;
  };
  uint64_t last_total = 0;
  big.on_progress = [&](uint64_t, uint64_t total) {
    last_total = total;
    return true;
  };
  auto r = perform(big);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->body.empty());
  EXPECT_EQ(streamed.size(), 300000u);
  EXPECT_EQ(last_total, 300000u);

  // Returning false ends the transfer, which is reported as cancelled and not as a network
  // failure.
  big.on_body = [](std::string_view) { return false; };
  r = perform(big);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.kind(), FailureKind::cancelled);
  EXPECT_EQ(r.error(), "Transfer aborted");

  HttpRequest stall;
  stall.url = url("/stall");
  // Less than one byte a second for one second counts as stalled, so this ends soon without a
  // limit on the whole transfer.
  stall.low_speed_bytes = 1;
  stall.low_speed_seconds = 1;
  r = perform(stall);
  ASSERT_FALSE(r);  // a stalled transfer fails instead of hanging
  EXPECT_EQ(r.kind(), FailureKind::timed_out);
  EXPECT_EQ(r.error(), stall.url + " did not answer in time.");
}

// The sentence names the address by the kind; libcurl's own wording is only the detail, for the log.
TEST(HttpClient, NothingListeningIsATransportError) {
  HttpRequest req;
  // This relies on nothing listening on local port 9, so that the connection is refused.
  req.url = "http://127.0.0.1:9/";
  auto r = perform(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.kind(), FailureKind::network);
  EXPECT_EQ(r.error(), "http://127.0.0.1:9/ could not be reached.");
  EXPECT_EQ(r.failure().item, req.url);
  EXPECT_NE(r.failure().detail.find("127.0.0.1"), std::string::npos) << r.failure().detail;
}

// Bytes are encoded, not letters: é is two bytes in UTF-8 and becomes %C3%A9. The slash is encoded
// too, so this suits one part of an address and not a whole one; "~" needs no encoding.
TEST(HttpClient, UrlEncoding) { EXPECT_EQ(url_encode("a b/c?d=é~"), "a%20b%2Fc%3Fd%3D%C3%A9~"); }

}  // namespace
}  // namespace zorv::net
