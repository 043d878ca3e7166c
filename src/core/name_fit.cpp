#include "core/name_fit.hpp"

#include "core/unicode_text.hpp"

namespace zorv {
namespace {

// The bidirectional controls in UTF-8: U+061C, U+200E-U+200F, U+202A-U+202E and U+2066-U+2069.
size_t bidi_control_at(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0U; };
  if (byte(0) == 0xD8 && byte(1) == 0x9C) return 2;
  if (byte(0) != 0xE2) return 0;
  const unsigned second = byte(1);
  const unsigned third = byte(2);
  const bool marks = second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE));
  const bool isolates = second == 0x81 && third >= 0xA6 && third <= 0xA9;
  return marks || isolates ? 3 : 0;
}

// A right-to-left override in a name would show it, and the tail made after it, reversed.
std::string without_bidi_controls(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (const size_t control = bidi_control_at(text, at); control > 0) {
      at += control;
      continue;
    }
    kept += text[at++];
  }
  return kept;
}

}  // namespace

std::string fitted_name(std::string_view base, std::string_view tail) {
  const size_t room = tail.size() < kNameMax ? kNameMax - tail.size() : 0;
  const std::string plain = without_bidi_controls(base);
  std::string name(std::string_view(plain).substr(0, grapheme_prefix(plain, room)));
  name += tail;
  return name;
}

}  // namespace zorv
