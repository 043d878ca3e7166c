/*
 * Calls write(2) until the view is empty, dropping what each call accepted; an interrupted call is
 * repeated with the same bytes.
 */
#include "setup/fd_write.hpp"

#include <unistd.h>

#include <cerrno>

#include "core/text.hpp"

namespace zorv {

Result<void> write_all_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace zorv
