#pragma once
// The URL of a path on one of the local engines. The page chooses the path; it can never change
// the host or the port.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** "http://127.0.0.1:<port>" + the path ("/" put in front when missing), with what a URL cannot
 *  hold percent-encoded (spaces too). Refused: "@" before the query, "\" and control characters. */
Result<std::string> engine_url(int port, std::string_view path);

}  // namespace zorv
