/*
 * Asks getrandom for the unfilled tail until nothing is left.
 */
#include "platform/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>

namespace zorv::platform {

bool fill_random(unsigned char* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = getrandom(data + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // The buffer may be partly filled here; size 0 succeeds without a call.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace zorv::platform
