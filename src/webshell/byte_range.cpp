/*
 * Reads a Range header into a whole, partial or unsatisfiable answer by splitting it at the dash
 * and clamping it to the file. A Partial result always has first <= last < size.
 */
#include "webshell/byte_range.hpp"

#include <limits>
#include <optional>

namespace zorv::webshell {
namespace {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Decimal digits only; values past uint64 saturate, which still compares right against a size.
std::optional<uint64_t> parse_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // The test comes before the multiplication, which could wrap. 18446744073709551615 is still
    // read exactly; one more saturates, and further digits keep it there.
    v = v > (std::numeric_limits<uint64_t>::max() - d) / 10 ? std::numeric_limits<uint64_t>::max() : v * 10 + d;
  }
  return v;
}

}  // namespace

ByteRange parse_byte_range(std::string_view header, uint64_t size) {
  header = trim_blanks(header);
  constexpr std::string_view unit = "bytes=";
  if (header.substr(0, unit.size()) != unit) return {};
  const std::string_view spec = trim_blanks(header.substr(unit.size()));
  const size_t dash = spec.find('-');
  if (spec.find(',') != std::string_view::npos || dash == std::string_view::npos) return {};
  const std::string_view first_text = trim_blanks(spec.substr(0, dash));
  const std::string_view last_text = trim_blanks(spec.substr(dash + 1));
  if (first_text.empty()) {  // a suffix: the last N bytes
    const auto n = parse_number(last_text);
    if (!n) return {};
    if (*n == 0 || size == 0) return {ByteRange::Unsatisfiable};
    // With 1000 bytes, "-200" gives 800 to 999 and "-5000" gives 0 to 999.
    return {ByteRange::Partial, *n >= size ? 0 : size - *n, size - 1};
  }
  const auto first = parse_number(first_text);
  if (!first) return {};
  std::optional<uint64_t> last;
  if (!last_text.empty()) {
    last = parse_number(last_text);
    // A reversed range is malformed whatever the size, so this precedes the size check.
    if (!last || *last < *first) return {};
  }
  // This also catches an empty file, so size - 1 below cannot wrap.
  if (*first >= size) return {ByteRange::Unsatisfiable};
  // With 1000 bytes, "500-" and "500-5000" both give 500 to 999.
  return {ByteRange::Partial, *first, last && *last < size ? *last : size - 1};
}

}  // namespace zorv::webshell
