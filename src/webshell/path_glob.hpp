#pragma once
// Wildcard patterns over slash-separated paths, as the asset scope writes them.
#include <string_view>

namespace zorv::webshell {

/**
 * Whether `path` matches `pattern`: "**" as a whole segment matches any number of segments (none
 * included), "*" any run of characters within one segment, "?" one character; the rest is exact.
 */
bool path_glob_match(std::string_view pattern, std::string_view path);

}  // namespace zorv::webshell
