#pragma once
// Addresses of the media server: http://127.0.0.1:<port>/<token><percent-encoded absolute path>.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::webshell {

/** Percent-encodes every byte except unreserved characters and "/". */
std::string percent_encode_path(std::string_view path);

/** Strict decoding: a malformed escape or an encoded NUL answers none. */
std::optional<std::string> percent_decode(std::string_view text);

/** The local file that a request path names, when it carries the token; none otherwise. */
std::optional<std::filesystem::path> media_request_file(std::string_view url_path, std::string_view token);

}  // namespace zorv::webshell
