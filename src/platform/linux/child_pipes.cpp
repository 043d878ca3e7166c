/*
 * Drains a child's two output pipes in one poll loop, appending each to its sink until both close.
 * When the deadline passes, the child's group is killed and the loop goes on without a time limit,
 * so output already in the pipes is still collected.
 */
#include "platform/child_pipes.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/retrying_io.hpp"

namespace zorv::platform {
namespace {

// How long poll may wait: until the deadline, or for ever without one (or once it has passed).
int poll_wait_ms(const std::optional<std::chrono::steady_clock::time_point>& deadline, bool timed_out) {
  if (!deadline || timed_out) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  // Clamped at 0 because a negative wait would make poll block without limit.
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

PipesRead read_child_pipes(Child& child, std::string* out, std::string* err,
                           std::optional<std::chrono::steady_clock::time_point> deadline) {
  PipesRead result;
  pollfd fds[2] = {{child.take_stdout(), POLLIN, 0}, {child.take_stderr(), POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  int open_streams = 0;
  for (const auto& p : fds)
    if (p.fd >= 0) ++open_streams;
  char buf[65536];
  while (open_streams > 0) {
    const int ready = ::poll(fds, 2, poll_wait_ms(deadline, result.timed_out));
    if (ready < 0) {
      if (errno == EINTR) continue;
      result.read_failed = true;
      break;
    }
    if (ready == 0) {  // out of time: the killed child's pipes close, which ends the loop
      result.timed_out = true;
      child.kill_group();
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      // A closed stream keeps its slot with descriptor -1, which poll ignores.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read_some(fds[i].fd, buf, sizeof buf);
      // A read of 0 is the stream's end; an error closes only this stream, and the other is read
      // on.
      if (n <= 0) {
        if (n < 0) result.read_failed = true;
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      } else if (sinks[i]) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  // Descriptors are left open here only when poll itself failed.
  for (const auto& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  return result;
}

}  // namespace zorv::platform
