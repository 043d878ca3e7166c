#pragma once
// Addresses of the media server: http://127.0.0.1:<port>/<token><percent-encoded absolute path>.
#include <filesystem>
#include <optional>
#include <string_view>

namespace zorv::webshell {

/**
 * The local file that a (decoded) request path names, when it starts with "/<token>/"; none
 * otherwise, and none for a path holding a NUL.
 */
std::optional<std::filesystem::path> media_request_file(std::string_view path, std::string_view token);

}  // namespace zorv::webshell
