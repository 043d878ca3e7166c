/*
 * Converts a response body to UTF-8. A byte order mark at the start decides the encoding and is
 * dropped from the text; without one, the charset label of the content type decides, and UTF-8 is
 * the fallback. The UTF-16 and Windows-1252 decoders produce code points for append_utf8, while
 * UTF-8 bodies go through utf8_lossy, so malformed input yields replacement characters and not an
 * error.
 */
#include "engine/body_text.hpp"

#include <array>
#include <cstdint>

#include "core/text.hpp"

namespace zorv {
namespace {

enum class Charset { Utf8, Utf16Le, Utf16Be, Windows1252 };

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The "charset" parameter of a Content-Type value, unquoted, lower-cased.
std::optional<std::string> charset_param(std::string_view content_type) {
  // Starting at the first semicolon skips the media type itself. The first parameter named charset
  // wins: `text/html; Charset="UTF-8"` gives utf-8.
  size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    const size_t next = content_type.find(';', pos + 1);
    std::string_view param =
        trim_ascii(content_type.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1));
    const size_t eq = param.find('=');
    if (eq != std::string_view::npos && ascii_lower(trim_ascii(param.substr(0, eq))) == "charset") {
      std::string_view value = trim_ascii(param.substr(eq + 1));
      // The size test keeps a lone quote from serving as both the opening and the closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return ascii_lower(value);
    }
    pos = next;
  }
  return std::nullopt;
}

// Expects a label already in lower case, as charset_param returns it, because the comparisons are
// exact.
Charset charset_of_label(const std::string& label) {
  // Labels for ASCII and Latin-1 share the Windows-1252 decoder, which differs from Latin-1 only
  // in 0x80 to 0x9F.
  static const char* const k1252[] = {"ansi_x3.4-1968", "ascii",           "cp1252",     "cp819",     "csisolatin1",
                                      "ibm819",         "iso-8859-1",      "iso-ir-100", "iso8859-1", "iso88591",
                                      "iso_8859-1",     "iso_8859-1:1987", "l1",         "latin1",    "us-ascii",
                                      "windows-1252",   "x-cp1252"};
  for (const char* l : k1252)
    if (label == l) return Charset::Windows1252;
  if (label == "utf-16" || label == "utf-16le" || label == "ucs-2" || label == "unicode" || label == "csunicode" ||
      label == "iso-10646-ucs-2" || label == "unicodefeff")
    return Charset::Utf16Le;
  if (label == "utf-16be" || label == "unicodefffe") return Charset::Utf16Be;
  // An unknown label is read as UTF-8, like a missing one.
  return Charset::Utf8;
}

// Does not check for surrogates; decode_utf16 replaces unpaired ones before calling. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

std::string decode_windows1252(std::string_view bytes) {
  // 0x80..0x9F differ from Latin-1; the five undefined ones map to the C1 controls.
  static constexpr std::array<uint16_t, 32> high = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  // Outside the table's range the byte value is already the code point, so E9 becomes U+00E9.
  for (unsigned char b : bytes) append_utf8(out, b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b);
  return out;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  size_t i = 0;
  // Needs two whole bytes for each unit, so `unit` never reads past the end.
  for (; i + 1 < bytes.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00) {
      // The low half needs bytes i + 2 and i + 3; a high surrogate in the last unit has none and
      // is replaced.
      if (i + 3 < bytes.size()) {
        const uint32_t low = unit(i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          // Each half carries ten bits above an offset of 0x10000: D83D DE00 gives 0x10000 +
          // 0xF400 + 0x200, which is U+1F600.
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          // Skips the low half; the loop's own step skips the high one.
          i += 2;
          continue;
        }
      }
      // Only the high surrogate is replaced. The unit after it is decoded on the next turn, so an
      // ordinary character there is kept.
      append_utf8(out, kReplacement);
    } else if (u >= 0xDC00 && u < 0xE000) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, u);
    }
  }
  if (i < bytes.size()) append_utf8(out, kReplacement);  // an odd byte left over
  return out;
}

}  // namespace

std::string response_body_text(std::string_view body, const std::optional<std::string>& content_type) {
  // Checked before the content type, so a mark overrides a label that disagrees with it.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") return utf8_lossy(body.substr(3));
  if (body.substr(0, 2) == "\xFE\xFF") return decode_utf16(body.substr(2), true);
  if (body.substr(0, 2) == "\xFF\xFE") return decode_utf16(body.substr(2), false);
  Charset charset = Charset::Utf8;
  if (content_type)
    if (auto label = charset_param(*content_type)) charset = charset_of_label(*label);
  switch (charset) {
    case Charset::Windows1252:
      return decode_windows1252(body);
    case Charset::Utf16Le:
      return decode_utf16(body, false);
    case Charset::Utf16Be:
      return decode_utf16(body, true);
    case Charset::Utf8:
      break;
  }
  return utf8_lossy(body);
}

}  // namespace zorv
