/*
 * Starts a non-blocking TCP connect and, while it is pending, polls the socket until a deadline,
 * then takes the outcome from the socket itself. Failures and a timeout both come back as false,
 * so a caller cannot tell them apart.
 */
#include "platform/port_probe.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zorv::platform {

bool loopback_port_open(int port, std::chrono::milliseconds limit) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool open = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    open = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // The deadline is fixed once, so signals do not stretch the wait: with a limit of 600 ms and
    // EINTR after 200, the next poll gets about 400.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const int r = ::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count())));
      if (r < 0 && errno == EINTR) continue;
      if (r == 1) {
        int err = 0;
        socklen_t len = sizeof err;
        // A refused connect also wakes poll, so readiness alone proves nothing; SO_ERROR is 0 only
        // when the connect succeeded.
        open = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
      break;
    }
  }
  ::close(fd);
  return open;
}

}  // namespace zorv::platform
