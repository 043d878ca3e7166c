#pragma once
// A scripted HTTP server on 127.0.0.1 for proxy tests: records each request and answers with the
// bytes its script gives (or holds the connection, or cuts it).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorv::test {

struct RecordedRequest {
  std::string head;  // request line and headers, up to the blank line
  std::string body;
  std::string request_line() const { return head.substr(0, head.find("\r\n")); }
  std::string header(const std::string& lower_name) const;
};

struct ScriptedReply {
  std::string bytes;       // written as they are
  bool hold_open = false;  // then keep the connection open without answering more
};

class LoopbackServer {
 public:
  using Script = std::function<ScriptedReply(const RecordedRequest&)>;
  LoopbackServer(int port, Script script);
  ~LoopbackServer();

  std::vector<RecordedRequest> requests() const;
  /** Waits (bounded) until n requests have arrived. */
  bool wait_for_requests(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  /** The listening socket, for a child that is to hold it as an engine holds its port. */
  int listening_descriptor() const { return listen_fd_; }

  /** A complete response with Content-Length. */
  static std::string response(int status, const std::string& body, const std::string& extra_headers = "");

 private:
  void serve();
  int listen_fd_ = -1;
  std::atomic<bool> stop_{false};
  Script script_;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> held_;
  std::thread thread_;
};

/** Polls `done` until it holds or the limit passes; true when it held. */
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace zorv::test
