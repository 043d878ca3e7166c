/*
 * Each function repeats its system call while that fails with EINTR; the reads return after one
 * success, possibly short, while write_all goes on until its view is empty.
 */
#include "platform/retrying_io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace zorv::platform {

ssize_t read_some(int fd, void* buffer, size_t size) {
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t read_some_at(int fd, void* buffer, size_t size, uint64_t offset) {
  ssize_t n;
  do n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  return n;
}

int wait_readable(int fd, int timeout_ms) {
  pollfd waiting{fd, POLLIN, 0};
  int ready;
  do ready = ::poll(&waiting, 1, timeout_ms);
  while (ready < 0 && errno == EINTR);
  return ready;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Bytes written before the error stay written, and their count is not reported.
    if (n < 0) return errno;
    // If 4 of 10 bytes went out, the next write starts at the fifth.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace zorv::platform
