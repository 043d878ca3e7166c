#pragma once
// What the program needs of Unicode beyond bytes: one spelling of accented letters, and where a
// character as people see it (a letter with its marks, an emoji with its joiners) ends.
#include <cstddef>
#include <string>
#include <string_view>

namespace zorv {

/** The text in NFC (a letter and its combining accent as one); bytes that are not UTF-8 unchanged. */
std::string nfc_text(std::string_view text);

/**
 * The length of the longest start of `text` of at most `max_bytes` bytes that ends between two
 * user-perceived characters. Bytes that are not UTF-8 count as characters of their own, so a cut
 * never falls inside a sequence.
 */
size_t grapheme_prefix(std::string_view text, size_t max_bytes);

}  // namespace zorv
