#include "media/tool_run.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "core/text.hpp"
#include "platform/engine_groups.hpp"

namespace zorv {
namespace {

// A byte inside a UTF-8 sequence, never the start of a character.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string tool_failure_text(const ToolRun& run, const std::string& tool, const std::string& said, size_t count) {
  if (!trim(run.err).empty()) return said + first_chars(run.err, count);
  std::string how;
  if (run.timed_out)
    how = "it ran too long";
  else if (!run.status.exited)
    how = run.status.signal == SIGKILL ? "killed" : "signal " + std::to_string(run.status.signal);
  else
    how = "exit status " + std::to_string(run.status.code);
  return tool + " stopped before it finished (" + how + ")";
}

Result<ToolRun> run_tool(const std::string& program, const std::vector<std::string>& args,
                         std::optional<std::chrono::milliseconds> limit) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = args;
  auto child = platform::spawn_tied(options);
  if (!child) return child.failure();
  ToolRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  // Both pipes are drained together, so neither can fill up and stall the tool.
  pollfd fds[2] = {{child->take_stdout(), POLLIN, 0}, {child->take_stderr(), POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 2;
  char buf[65536];
  while (open_streams > 0) {
    int wait_ms = -1;
    if (limit && !run.timed_out) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait_ms = static_cast<int>(std::max<long long>(0, left.count()));
    }
    const int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {  // out of time: the killed tool's pipes close, which ends the loop
      run.timed_out = true;
      child->kill_group();
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      } else {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  run.status = platform::wait_tied(*child);
  return run;
}

std::string first_chars(const std::string& bytes, size_t count) {
  const std::string text = utf8_lossy(bytes);
  size_t end = 0;
  for (size_t chars = 0; end < text.size() && chars < count; ++chars) {
    ++end;
    while (end < text.size() && is_continuation(text[end])) ++end;
  }
  return text.substr(0, end);
}

std::string last_chars(const std::string& text, size_t count) {
  size_t start = text.size();
  for (size_t chars = 0; start > 0 && chars < count; ++chars) {
    --start;
    while (start > 0 && is_continuation(text[start])) --start;
  }
  return text.substr(start);
}

}  // namespace zorv
