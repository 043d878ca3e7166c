/*
 * Starts a Python HTTPS server as a child process and routes the HTTP client to it. The
 * constructor waits for the server's port, since the routing needs it, and the destructor undoes
 * the routing before stopping the server. Afterwards the two sides talk through files in a
 * temporary folder: routes.json carries the answers to the server, and requests.jsonl brings back
 * what it saw.
 */
#include "support/tls_standin.hpp"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "core/files.hpp"
#include "net/test_routing.hpp"

namespace zorv::test {
namespace {

// Reads "PORT <n>" from the server, waiting at most until the deadline (certificates take a moment).
int read_port(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string line;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 200 ms, so the deadline is checked again even when the server stays
    // silent.
    if (::poll(&p, 1, 200) <= 0) continue;
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    // The end of the output means the server has quit, so this fails at once instead of using up
    // the 30 seconds.
    if (n <= 0) break;
    if (c == '\n') {
      // "PORT 8443" gives 8443; any other line is dropped.
      if (line.rfind("PORT ", 0) == 0) return std::stoi(line.substr(5));
      line.clear();
    } else {
      line += c;
    }
  }
  throw std::runtime_error("the TLS stand-in did not start");
}

}  // namespace

TlsStandin::TlsStandin(std::vector<std::string> names) {
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : ",") + n;
  platform::SpawnOptions options;
  options.program = "python3";
  options.args = {std::string(ZORV_SOURCE_DIR) + "/tests/standin_tls/server.py", "--dir", dir_.path().string(),
                  "--names", joined};
  options.stdin_mode = platform::Stdio::Pipe;
  options.stdout_mode = platform::Stdio::Pipe;
  options.stderr_mode = platform::Stdio::Inherit;
  auto child = platform::Child::spawn(options);
  if (!child) throw std::runtime_error("cannot start the TLS stand-in: " + child.error());
  child_.emplace(std::move(*child));
  stdin_fd_ = child_->take_stdin();
  const int out = child_->take_stdout();
  port_ = read_port(out);
  ::close(out);
  net::testing::Routing routing;
  routing.ca_file = (dir_ / "ca.pem").string();
  for (const auto& n : names) routing.connect_to.push_back(n + ":443:127.0.0.1:" + std::to_string(port_));
  net::testing::set_routing(routing);
  // A placeholder entry, so that routes.json exists before a test adds its first route.
  route("/__none__", nlohmann::json::array());
}

TlsStandin::~TlsStandin() {
  net::testing::clear_routing();
  if (stdin_fd_ >= 0) ::close(stdin_fd_);  // the server shuts down when its stdin closes
  if (child_) {
    child_->kill();
    child_->wait();
  }
}

void TlsStandin::route(const std::string& key, const nlohmann::json& answers) {
  routes_[key] = answers;
  // Writes the whole table each time, and atomically, so the server never reads a half-written
  // file.
  auto written = write_file_atomic(dir_ / "routes.json", routes_.dump());
  if (!written) throw std::runtime_error("cannot write routes: " + written.error());
}

std::filesystem::path TlsStandin::body_file(const std::string& name, const std::string& content) {
  return dir_.write("bodies/" + name, content);
}

std::vector<nlohmann::json> TlsStandin::requests() const {
  std::vector<nlohmann::json> out;
  // Before the first request the file may not exist, which gives an empty list.
  std::ifstream in(dir_ / "requests.jsonl");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

}  // namespace zorv::test
