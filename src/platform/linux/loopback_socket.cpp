/*
 * Opens a TCP listener that only this machine can reach, on a port the kernel picks, and accepts
 * connections from it. Failures give an empty descriptor with the reason in errno.
 */
#include "platform/loopback_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace zorv::platform {

UniqueFd listen_on_loopback(int& port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  // The port stays zero, which asks bind for a free one; getsockname then reads back which one it
  // was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // A burst waits in the kernel, holding none of our descriptors.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    fd.close();
    errno = error;
    return {};
  }
  port = ntohs(address.sin_port);
  return fd;
}

// A listener from listen_on_loopback does not block, so with nobody waiting this returns empty
// with EAGAIN. The accepted socket itself does block, because Linux does not pass that flag on.
UniqueFd accept_connection(int listen_fd) {
  int fd = -1;
  do {
    fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

}  // namespace zorv::platform
