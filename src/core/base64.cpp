/*
 * Turns Base64 text into bytes and back, with one alphabet serving both directions. The decoder
 * works in stages: it finds where the data ends and checks the symbols before that point, then
 * checks length and padding, and only then builds bytes. The last stage looks symbols up without
 * testing them again, so the checks must stay ahead of it.
 */
#include "core/base64.hpp"

#include <array>
#include <cstdint>

namespace zorv {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;

// Inverts the alphabet at compile time: 'A' gives 0, '/' gives 63, and a byte outside it, "="
// included, gives kInvalid.
constexpr std::array<uint8_t, 256> make_table() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  for (size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return t;
}
constexpr auto kTable = make_table();

// The cast keeps a byte above 127 from becoming a negative index where char is signed.
uint8_t value_of(char c) { return kTable[static_cast<uint8_t>(c)]; }

Failure invalid_symbol(char c, size_t offset) {
  return fail(FailureKind::invalid_input, "",
              "Invalid symbol " + std::to_string(static_cast<uint8_t>(c)) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  const size_t n = text.size();
  // A stray trailing byte (a line break, say) is named before anything else.
  if (n % 4 == 1 && text.back() != '=' && value_of(text.back()) == kInvalid) return invalid_symbol(text.back(), n - 1);

  size_t data_len = n;  // symbols before the first "="
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '=') {
      data_len = i;
      break;
    }
    if (value_of(text[i]) == kInvalid) return invalid_symbol(text[i], i);
  }
  if (data_len < n) {
    // Padding only as the tail of the last group, after two or three symbols of it.
    if (data_len % 4 < 2) return invalid_symbol('=', data_len);
    // Once padding starts, only "=" may follow; "AA=A" is blamed on its first "=", at offset 2.
    for (size_t i = data_len; i < n; ++i)
      if (text[i] != '=') return invalid_symbol('=', data_len);
  }
  if (data_len % 4 == 1) return fail(FailureKind::invalid_input, "", "Invalid input length: " + std::to_string(n));
  // "AAA" lacks its padding and "AA======" has six signs where two belong; both end here.
  if (n % 4 != 0 || (data_len < n && n - data_len != 4 - data_len % 4))
    return fail(FailureKind::invalid_input, "", "Invalid padding");

  std::string out;
  out.reserve(data_len / 4 * 3 + 2);
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < data_len; ++i) {
    bits = (bits << 6) | value_of(text[i]);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16);
      out += static_cast<char>(bits >> 8);
      out += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  if (count > 0) {
    // Two symbols carry 12 bits for one byte and three carry 18 for two, which leaves 4 or 2 bits
    // over. Those must be zero: "TQ==" gives "M", while "TR==" fails at offset 1.
    const int unused = count == 2 ? 4 : 2;
    if (bits & ((1u << unused) - 1)) {
      const size_t last = data_len - 1;
      return fail(FailureKind::invalid_input, "",
                  "Invalid last symbol " + std::to_string(static_cast<uint8_t>(text[last])) + ", offset " +
                      std::to_string(last) + ".");
    }
    bits >>= unused;
    if (count == 3) out += static_cast<char>(bits >> 8);
    out += static_cast<char>(bits);
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += kAlphabet[(v >> s) & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left over gives two symbols and "==", two give three and "=": "M" becomes "TQ==",
    // "Ma" becomes "TWE=".
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace zorv
