#pragma once
// An HTTP response body as text, decoded the way a browser would: the charset of its Content-Type,
// else UTF-8; a byte-order mark wins; malformed sequences become U+FFFD.
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

/** Decodes UTF-8, UTF-16LE/BE and windows-1252 (with its labels iso-8859-1, latin1, ascii...);
 *  any other charset is read as UTF-8. */
std::string response_body_text(std::string_view body, const std::optional<std::string>& content_type);

}  // namespace zorv
