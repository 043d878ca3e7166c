#include "engine/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zorv::test {

std::string RecordedRequest::header(const std::string& lower_name) const {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The leading line break lets a name match only at the start of a header line. The position
  // comes from the lower-case copy and the value from the original, which keeps its case; both
  // have the same length.
  const auto at = lower.find("\r\n" + lower_name + ":");
  if (at == std::string::npos) return "";
  const auto start = at + 3 + lower_name.size();
  // The last header has no line break after it, so end is npos and the value runs to the end of
  // the head.
  const auto end = head.find("\r\n", start);
  std::string v = head.substr(start, end - start);
  while (!v.empty() && v.front() == ' ') v.erase(0, 1);
  return v;
}

LoopbackServer::LoopbackServer(int port, Script script) : script_(std::move(script)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Lets the next test bind the port while closed connections of the last one still linger.
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0)
    throw std::runtime_error("cannot listen on port " + std::to_string(port));
  // Starts once the socket listens, so a client can connect as soon as the constructor returns.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The flag is set before the shutdown wakes the thread. Closing waits for the join: until then
  // the thread uses the socket and adds to held_, which has no lock.
  stop_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
  for (int fd : held_) ::close(fd);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackServer::wait_for_requests(size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

// extra_headers must end each of its lines with "\r\n", since the blank line before the body
// follows directly.
std::string LoopbackServer::response(int status, const std::string& body, const std::string& extra_headers) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

void LoopbackServer::serve() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The timeout of 100 ms makes the loop look at stop_ again even when nobody connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    RecordedRequest req;
    std::string data;
    char buf[65536];
    size_t head_end = std::string::npos;
    size_t want = 0;
    for (;;) {
      if (head_end == std::string::npos) {
        head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          req.head = data.substr(0, head_end);
          const auto len = req.header("content-length");
          want = len.empty() ? 0 : std::stoul(len);
        }
      }
      // A request may arrive in pieces. With the head ending at 50 and a Content-Length of 5,
      // reading goes on until 59 bytes are there, 4 of them the blank line.
      if (head_end != std::string::npos && data.size() >= head_end + 4 + want) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
    }
    if (head_end != std::string::npos) req.body = data.substr(head_end + 4, want);
    // Called without the lock, so a script may itself ask for requests(). The request is recorded
    // before the reply goes out, so a client that has its reply finds it in the list.
    const ScriptedReply reply = script_(req);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(req);
    }
    cv_.notify_all();
    size_t sent = 0;
    while (sent < reply.bytes.size()) {
      // send may take only part of the bytes, and MSG_NOSIGNAL keeps a client that has gone from
      // ending the test program with SIGPIPE.
      const ssize_t n = ::send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (reply.hold_open) {
      // The client sees no end of the connection until the server is destroyed.
      held_.push_back(fd);
    } else {
      ::close(fd);
    }
  }
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tried before the clock, so it is called at least once even with a limit of
  // zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace zorv::test
