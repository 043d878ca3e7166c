#pragma once
// Strict Base64 (RFC 4648 standard alphabet, canonical "=" padding), with the decoder's error texts.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** The decoded bytes, or "Invalid symbol ...", "Invalid input length: N", "Invalid last symbol ...",
 *  "Invalid padding". Whitespace, URL-safe symbols and non-zero unused bits are refused. */
Result<std::string> decode_base64(std::string_view text);

/** Standard alphabet with padding. */
std::string encode_base64(std::string_view bytes);

}  // namespace zorv
