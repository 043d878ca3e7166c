#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/descriptor_limit.hpp"
#include "support/temp_dir.hpp"
#include "webshell/loopback_listener.hpp"
#include "webshell/media_server.hpp"

namespace zorv::webshell {
namespace {

namespace fs = std::filesystem;

// The inodes of the server's accepted sockets: loopback TCP entries on its port that are not listening.
std::set<std::string> connection_inodes(int port) {
  std::set<std::string> inodes;
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const bool on_port = std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == port;
    if (on_port && state != "0A" && inode != "0") inodes.insert(inode);
  }
  return inodes;
}

// Every descriptor of this process, and those that serve one of the server's connections: its
// accepted sockets and the files it reads for them.
struct Descriptors {
  size_t all = 0;
  size_t serving = 0;
};

Descriptors open_descriptors(int port, const fs::path& served_dir) {
  const std::set<std::string> sockets = connection_inodes(port);
  Descriptors d;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    ++d.all;
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    const bool socket = target.starts_with("socket:[") && sockets.contains(target.substr(8, target.size() - 9));
    if (socket || target.starts_with(served_dir.string())) ++d.serving;
  }
  return d;
}

// Polls until `settled` holds for the count or a generous deadline passes; answers the last count.
template <class Settled>
Descriptors descriptors_once(int port, const fs::path& served_dir, Settled settled) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Descriptors now = open_descriptors(port, served_dir);
  while (!settled(now) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    now = open_descriptors(port, served_dir);
  }
  return now;
}

struct MediaServerFixture : ::testing::Test {
  test::TempDir tmp;
  AssetScope scope;
  MediaServer server{scope, "zorv://localhost"};
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread loop_thread;
  int port = 0;
  std::string request;

  void SetUp() override {
    const fs::path image = tmp.write("output/a.png", std::string(3000, 'p'));
    scope.allow_dir(tmp / "output");
    ASSERT_TRUE(server.start().ok());
    port = std::stoi(server.origin().substr(server.origin().rfind(':') + 1));
    request = "GET /" + server.base_url().substr(server.origin().size() + 1) + fs::canonical(image).string() +
              " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    loop_thread = std::thread([this] { g_main_loop_run(loop); });
  }

  void TearDown() override {
    g_main_loop_quit(loop);
    loop_thread.join();
    g_main_loop_unref(loop);
  }

  int connect_client() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fd;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }

  void send_request(int fd) const { ASSERT_EQ(write(fd, request.data(), request.size()), (ssize_t)request.size()); }

  // Reads until the whole body of 3000 bytes has come, as a browser does before it lets go.
  std::string read_answer(int fd) const {
    std::string got;
    char buf[4096];
    while (got.find("\r\n\r\n") == std::string::npos || got.size() - got.find("\r\n\r\n") - 4 < 3000) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

// The whole answer to one request: the server closes every connection after its answer.
std::string exchange(int fd, const std::string& request) {
  timeval patience{30, 0};  // a server stuck on the main loop fails the test instead of hanging it
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  EXPECT_EQ(write(fd, request.data(), request.size()), (ssize_t)request.size());
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(fd);
  return got;
}

TEST_F(MediaServerFixture, EveryAnswerForbidsScriptsAndSniffingAndOnlyRegularFilesAreServed) {
  const fs::path out = fs::canonical(tmp / "output");
  tmp.write("output/page.html", "<script>alert(1)</script>");
  tmp.write("output/b\xFF.png", "b");
  ASSERT_EQ(mkfifo((out / "fifo.png").c_str(), 0644), 0);
  fs::create_directory(out / "folder.png");
  fs::create_symlink("/dev/zero", out / "zero.mp4");
  const std::string token = server.base_url().substr(server.origin().size() + 1);
  struct Case {
    std::string method, path, extra;
    std::string status;
  };
  const Case cases[] = {
      {"GET", out / "a.png", "", "200 OK"},
      {"GET", out / "a.png", "Range: bytes=10-19\r\n", "206 Partial Content"},
      {"HEAD", out / "a.png", "", "200 OK"},
      {"GET", out / "a.png", "Range: bytes=5000-\r\n", "416 Requested Range Not Satisfiable"},
      {"GET", out / "page.html", "", "200 OK"},
      {"GET", out / "b%FF.png", "", "200 OK"},               // a name that is not UTF-8, by its bytes
      {"GET", out / "b%EF%BF%BD.png", "", "404 Not Found"},  // its look-alike is another name
      {"GET", out / "fifo.png", "", "404 Not Found"},
      {"GET", out / "folder.png", "", "404 Not Found"},
      {"GET", out / "zero.mp4", "", "403 Forbidden"},
      {"GET", out / "missing.png", "", "404 Not Found"},
      {"GET", tmp / "elsewhere.png", "", "403 Forbidden"},
      {"POST", out / "a.png", "", "405 Method Not Allowed"},
  };
  for (const auto& c : cases) {
    const std::string answer = exchange(
        connect_client(), c.method + " /" + token + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.extra + "\r\n");
    const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
    EXPECT_EQ(head.rfind("HTTP/1.1 " + c.status, 0), 0u) << c.method << " " << c.path << "\n" << head;
    EXPECT_NE(head.find("Content-Security-Policy: default-src 'none'; img-src 'self'; media-src 'self'"),
              std::string::npos)
        << c.path << "\n"
        << head;
    EXPECT_NE(head.find("X-Content-Type-Options: nosniff"), std::string::npos) << c.path << "\n" << head;
  }
  const std::string partial = exchange(connect_client(), "GET /" + token + (out / "a.png").string() +
                                                             " HTTP/1.1\r\nHost: x\r\nRange: bytes=10-19\r\n\r\n");
  EXPECT_NE(partial.find("Content-Range: bytes 10-19/3000"), std::string::npos) << partial;
  EXPECT_EQ(partial.substr(partial.find("\r\n\r\n") + 4), std::string(10, 'p'));
}

TEST_F(MediaServerFixture, ConnectionsTheClientClosesKeepNoDescriptor) {
  {
    const int fd = connect_client();
    send_request(fd);
    const std::string answer = read_answer(fd);
    EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer.substr(0, 200);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer.substr(0, 400);
    close(fd);
  }
  // What the first answer set up for good stays in the count; what served its connection has gone.
  const fs::path served = fs::canonical(tmp / "output");
  const Descriptors before = descriptors_once(port, served, [](const Descriptors& d) { return d.serving == 0; });
  ASSERT_EQ(before.serving, 0u);

  // The page's image loads, a client that gives up before the answer, and one that never asks.
  enum Shape { ReadAll, CloseUnread, NoRequest };
  for (int i = 0; i < 1000; ++i) {
    const int fd = connect_client();
    const Shape shape = static_cast<Shape>(i % 3);
    if (shape != NoRequest) send_request(fd);
    if (shape == ReadAll) {
      EXPECT_EQ(read_answer(fd).rfind("HTTP/1.1 200", 0), 0u);
    }
    close(fd);
  }
  const Descriptors after =
      descriptors_once(port, served, [&](const Descriptors& d) { return d.serving == 0 && d.all == before.all; });
  EXPECT_EQ(after.serving, 0u);
  EXPECT_EQ(after.all, before.all);
}

// Any local process may connect without the token: a flood of connections that never ask holds
// no more than the cap of the server's descriptors, and a request that comes is still answered.
TEST_F(MediaServerFixture, AFloodOfIdleConnectionsIsCappedAndARequestIsStillAnswered) {
  platform::raise_descriptor_limit();
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  constexpr int kFlood = 1100;
  if (limit.rlim_cur < 2 * kFlood) GTEST_SKIP() << "the descriptor limit is " << limit.rlim_cur;
  std::vector<int> idle;
  for (int i = 0; i < kFlood; ++i) idle.push_back(connect_client());
  const std::string answer = exchange(connect_client(), request);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
  const fs::path served = fs::canonical(tmp / "output");
  const auto held = descriptors_once(
      port, served, [](const Descriptors& d) { return d.serving <= LoopbackListener::kMaxConnections; });
  EXPECT_LE(held.serving, LoopbackListener::kMaxConnections);
  for (int fd : idle) close(fd);
}

TEST_F(MediaServerFixture, AConnectionThatSendsNoRequestIsClosedAndAHalfRequestToo) {
  for (const std::string sent : {"", "GET /"}) {
    const int fd = connect_client();
    ASSERT_EQ(write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    timeval patience{LoopbackListener::kRequestSeconds * 6, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    char byte;
    EXPECT_EQ(read(fd, &byte, 1), 0) << "closed by the server, not left open (\"" << sent << "\")";
    close(fd);
  }
}

TEST_F(MediaServerFixture, OnceDescriptorsAreFreeAgainTheServerAcceptsAgain) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const size_t in_use = open_descriptors(port, tmp.path()).all;
  rlimit tight = saved;
  tight.rlim_cur = in_use + 40;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Clients and the server share this process's descriptors: the clients take them all.
  std::vector<int> clients;
  for (int fd; clients.size() < 200 && (fd = connect_client()) >= 0;) clients.push_back(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  for (int fd : clients) close(fd);
  const std::string answer = exchange(connect_client(), request);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
}

}  // namespace
}  // namespace zorv::webshell
