/*
 * Turns raw bytes into text for people and for the page, built on one strict UTF-8 scanner,
 * utf8_sequence. The validity check, the conversions, the word split and the trim step through
 * their input with it, and differ in whether they reject, replace, escape or keep a byte that does
 * not fit. The size functions at the end share shown_unit and figure, so both pick a unit the same
 * way.
 */
#include "core/text.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

namespace zorv {
namespace {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when it is not one.
// Also answers, through `valid_prefix`, how many bytes form a maximal valid prefix, so that
// a broken sequence is replaced by exactly one U+FFFD as the usual lossy decoders do.
size_t utf8_sequence(std::string_view s, size_t i, size_t& valid_prefix) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  // At least one byte even on failure, so a caller that skips the prefix moves forward.
  valid_prefix = 1;
  if (c < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F would
    // be a surrogate; UTF-8 allows neither.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    // F0 followed by less than 90 is overlong, and F4 followed by more than 8F lies past U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char t = b(i + k);
    const unsigned char tlo = k == 1 ? lo : 0x80, thi = k == 1 ? hi : 0xBF;
    if (t < tlo || t > thi) return 0;
    // Grows only after a byte is accepted: for E2 82 41 it stops at 2, so utf8_lossy writes one
    // U+FFFD for E2 82 and then reads 41 as "A".
    valid_prefix = k + 1;
  }
  return need;
}

// Unicode White_Space code points, the set a trim of user text removes.
bool is_white_space(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of a valid UTF-8 sequence of n bytes.
char32_t decode(std::string_view s, size_t i, size_t n) {
  // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended where char is
  // signed.
  const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  if (n == 1) return b(0);
  if (n == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (n == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t prefix;
    const size_t n = utf8_sequence(bytes, i, prefix);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t prefix;
    const size_t n = utf8_sequence(bytes, i, prefix);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += prefix;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::string path_for_page(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto escape = [&](unsigned char byte) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", byte);
    out.append(kByteMark);
    out.append(hex, 2);
  };
  for (size_t i = 0; i < bytes.size();) {
    size_t prefix;
    const size_t n = utf8_sequence(bytes, i, prefix);
    if (n == 0) {
      // Escapes a single byte and not the whole valid prefix, since each byte must be recoverable
      // by path_from_page; the next one is scanned afresh.
      escape(static_cast<unsigned char>(bytes[i]));
      i += 1;
    } else if (bytes.substr(i, n) == kByteMark) {
      // A mark already in the name is escaped byte by byte, giving three marks with EF, B7 and 90.
      // Copied as it is, it could be taken for an escape when followed by two hex digits.
      for (const char c : kByteMark) escape(static_cast<unsigned char>(c));
      i += n;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string path_from_page(std::string_view page_text) {
  const auto hex_digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(page_text.size());
  for (size_t i = 0; i < page_text.size();) {
    // The length test comes before the two digits are read, so a mark at the very end is not read
    // past; it falls through and is copied as given.
    if (page_text.substr(i, kByteMark.size()) == kByteMark && i + kByteMark.size() + 2 <= page_text.size()) {
      const int high = hex_digit(page_text[i + kByteMark.size()]);
      const int low = hex_digit(page_text[i + kByteMark.size() + 1]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += kByteMark.size() + 2;
        continue;
      }
    }
    out += page_text[i++];
  }
  return out;
}

std::string shown_text(std::string_view bytes) {
  // Each shown character: a valid sequence, or the escape of one byte that is not one.
  std::vector<std::string> chars;
  for (size_t i = 0; i < bytes.size();) {
    size_t prefix;
    const size_t n = utf8_sequence(bytes, i, prefix);
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (n == 0 || byte < 0x20 || byte == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      chars.emplace_back(escape);
      i += 1;
    } else {
      chars.emplace_back(bytes.substr(i, n));
      i += n;
    }
  }
  // With a limit of 80 this keeps 32 characters at the end and 47 at the start; the ellipsis makes
  // up the 80.
  const size_t keep_end = kShownTextChars * 2 / 5;
  const size_t keep_start = kShownTextChars - keep_end - 1;
  std::string out;
  for (size_t k = 0; k < chars.size(); ++k) {
    if (chars.size() > kShownTextChars && k == keep_start) {
      out += "\xE2\x80\xA6";
      // One short of the tail, because `continue` still runs ++k. With 100 characters k goes from
      // 47 to 67, and the loop resumes at 68 to copy the last 32.
      k = chars.size() - keep_end - 1;
      continue;
    }
    out += chars[k];
  }
  return out;
}

std::string as_sentence(std::string text) {
  if (!text.ends_with('.')) text += '.';
  return text;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The words are views into `text`, so they are valid only while its bytes are.
std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  size_t word_start = std::string_view::npos;
  for (size_t i = 0; i < text.size();) {
    size_t prefix;
    size_t n = utf8_sequence(text, i, prefix);
    const bool space = n != 0 && is_white_space(decode(text, i, n));
    // Broken bytes count as part of a word, and the step must be nonzero for the loop to advance.
    if (n == 0) n = prefix;
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, i - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = i;
    }
    i += n;
  }
  // A word that runs to the end of the text has no space after it to close it.
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

std::string_view trim(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b) {
    size_t prefix;
    const size_t n = utf8_sequence(text, a, prefix);
    if (n == 0 || !is_white_space(decode(text, a, n))) break;
    a += n;
  }
  while (b > a) {
    // Step back to the start of the last sequence (at most four bytes).
    size_t start = b - 1;
    while (start > a && b - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t prefix;
    const size_t n = utf8_sequence(text, start, prefix);
    // The sequence must end exactly at b. This also stops on broken bytes, where n is 0, before
    // decode can be given them.
    if (n != b - start || !is_white_space(decode(text, start, n))) break;
    b = start;
  }
  return text.substr(a, b - a);
}

namespace {

constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};

// The unit size_text shows a size in: its index in kUnits, or none below a KiB.
std::optional<size_t> shown_unit(uint64_t bytes) {
  if (bytes < 1024) return std::nullopt;
  size_t unit = 0;
  // Stops at the last unit, so sizes beyond 1024 TiB stay in TiB with a larger figure.
  for (double value = static_cast<double>(bytes) / 1024; value >= 1024 && unit + 1 < std::size(kUnits); value /= 1024)
    ++unit;
  return unit;
}

std::string figure(uint64_t bytes, size_t unit, int decimals) {
  char text[40];
  // Index 0 is KiB, hence the exponent unit + 1.
  std::snprintf(text, sizeof text, "%.*f %s", decimals, static_cast<double>(bytes) / std::pow(1024.0, unit + 1),
                kUnits[unit]);
  return text;
}

}  // namespace

std::pair<std::string, std::string> size_texts_apart(uint64_t a, uint64_t b) {
  const auto unit = shown_unit(a);
  // The ordinary texts will do when the sizes are equal, fall in different units, are below a KiB,
  // or already differ at one decimal.
  if (a == b || !unit || unit != shown_unit(b) || figure(a, *unit, 1) != figure(b, *unit, 1))
    return {size_text(a), size_text(b)};
  // 4194304 and 4214304 both read 4.0 MiB at one decimal but 4.00 and 4.02 at two. A pair one byte
  // apart at that size still matches at three, and falls through to byte counts.
  for (int decimals = 2; decimals <= 3; ++decimals)
    if (figure(a, *unit, decimals) != figure(b, *unit, decimals))
      return {figure(a, *unit, decimals), figure(b, *unit, decimals)};
  return {std::to_string(a) + " bytes", std::to_string(b) + " bytes"};
}

std::string size_text(uint64_t bytes) {
  const auto unit = shown_unit(bytes);
  if (!unit) return std::to_string(bytes) + " bytes";
  const double value = static_cast<double>(bytes) / std::pow(1024.0, *unit + 1);
  // Only an exact multiple drops its decimal: 4096 gives "4 KiB" and 1536 gives "1.5 KiB", while
  // one byte over 4 MiB gives "4.0 MiB".
  return figure(bytes, *unit, value == std::floor(value) ? 0 : 1);
}

}  // namespace zorv
