#pragma once
// The HTTP Range header for one file of known size (single byte ranges only).
#include <cstdint>
#include <string_view>

namespace zorv::webshell {

struct ByteRange {
  enum Kind { Whole, Partial, Unsatisfiable } kind = Whole;
  uint64_t first = 0;  // inclusive, for Partial
  uint64_t last = 0;   // inclusive, for Partial
};

/**
 * Reads `header` (empty when absent) against a file of `size` bytes. Malformed headers, other
 * units and multi-range requests are answered with the whole file, which HTTP allows.
 */
ByteRange parse_byte_range(std::string_view header, uint64_t size);

}  // namespace zorv::webshell
