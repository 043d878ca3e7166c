#include "core/timestamp.hpp"

#include <time.h>

namespace zorv {

Result<std::string> nanos_since_epoch_text() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec < 0) return fail(FailureKind::unsupported, "", kClockBefore1970Text);
  const unsigned __int128 nanos =
      static_cast<unsigned __int128>(ts.tv_sec) * 1000000000u + static_cast<unsigned>(ts.tv_nsec);
  // Print the 128-bit value in decimal; a 64-bit count would overflow in the year 2554.
  std::string digits;
  unsigned __int128 n = nanos;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return digits;
}

}  // namespace zorv
