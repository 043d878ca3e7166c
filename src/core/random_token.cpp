/*
 * Draws sixteen bytes from the platform's random source and spells them in hex; when the source
 * fails it throws, so no token is returned.
 */
#include "core/random_token.hpp"

#include <array>
#include <stdexcept>

#include "platform/random_bytes.hpp"

namespace zorv {

std::string random_token() {
  std::array<unsigned char, 16> bytes{};
  if (!platform::fill_random(bytes.data(), bytes.size())) throw std::runtime_error("no random source");
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace zorv
