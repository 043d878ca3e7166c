#include "core/unicode_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

#include "core/text.hpp"

namespace zorv {

std::string nfc_text(std::string_view text) {
  if (!is_valid_utf8(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  const icu::UnicodeString normal = nfc->normalize(source, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  normal.toUTF8String(out);
  return out;
}

namespace {

// A byte that is not the first of a UTF-8 sequence.
bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t character_prefix(std::string_view text, size_t max_bytes) {
  size_t cut = max_bytes;
  while (cut > 0 && continues(text[cut])) --cut;
  return cut;
}

}  // namespace

size_t grapheme_prefix(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  if (!is_valid_utf8(text)) return character_prefix(text, max_bytes);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Read as UTF-8 in place, so the boundaries are byte offsets.
  UText* utext = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status);
  if (U_FAILURE(status) || !breaks) {
    utext_close(utext);
    return character_prefix(text, max_bytes);
  }
  breaks->setText(utext, status);
  // An offset inside a code point is moved to its start first, so ask at a code point's start.
  const auto at = int32_t(character_prefix(text, max_bytes));
  const int32_t boundary = breaks->isBoundary(at) ? at : breaks->preceding(at);
  utext_close(utext);
  if (U_FAILURE(status) || boundary == icu::BreakIterator::DONE) return character_prefix(text, max_bytes);
  return size_t(boundary);
}

}  // namespace zorv
