#include "webshell/lone_surrogates.hpp"

#include <optional>

namespace zorv::webshell {
namespace {

// The code unit of a "\uXXXX" escape starting at `at`, when there is one.
std::optional<unsigned> escape_at(std::string_view json, size_t at) {
  if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = json[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string replace_lone_surrogates(std::string_view json, std::string_view replacement) {
  std::string out;
  out.reserve(json.size());
  size_t i = 0;
  while (i < json.size()) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i++];
      continue;
    }
    const auto unit = escape_at(json, i);
    if (!unit) {  // any other escape, kept whole so an escaped backslash is never read as a start
      out.append(json.substr(i, 2));
      i += 2;
      continue;
    }
    if (is_high(*unit)) {
      if (const auto next = escape_at(json, i + 6); next && is_low(*next)) {
        out.append(json.substr(i, 12));
        i += 12;
        continue;
      }
    }
    if (is_high(*unit) || is_low(*unit)) {
      out.append(replacement);
    } else {
      out.append(json.substr(i, 6));
    }
    i += 6;
  }
  return out;
}

}  // namespace zorv::webshell
