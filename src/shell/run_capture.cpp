#include "shell/run_capture.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "core/text.hpp"
#include "platform/engine_groups.hpp"
#include "platform/process.hpp"

namespace zorv {

std::optional<std::string> run_capture(const std::string& program, const std::vector<std::string>& arguments) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = arguments;
  auto child = platform::spawn_tied(options);
  if (!child) return std::nullopt;
  const int out = child->take_stdout();
  const int err = child->take_stderr();
  // Both pipes are drained together, so a tool that floods standard error cannot stall.
  std::string captured;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  int open_streams = 2;
  char buf[65536];
  bool read_failed = false;
  while (open_streams > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      read_failed = true;
      break;
    }
    for (auto& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(p.fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) read_failed = true;
        ::close(p.fd);
        p.fd = -1;
        --open_streams;
      } else if (p.fd == out) {
        captured.append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  platform::wait_tied(*child);
  if (read_failed) return std::nullopt;
  return utf8_lossy(captured);
}

std::vector<std::string> nonempty_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t nl = text.find('\n', start);
    const auto line = trim(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (!line.empty()) lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace zorv
