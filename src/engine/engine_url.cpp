#include "engine/engine_url.hpp"

#include "core/text.hpp"

namespace zorv {
namespace {

// Bytes a URL carries only percent-encoded: non-ASCII, and the few ASCII ones the URL rules encode
// in a path or a query.
bool needs_encoding(unsigned char c, bool in_query) {
  if (c >= 0x80) return true;
  if (c == ' ' || c == '"' || c == '<' || c == '>') return true;
  return in_query ? c == '\'' : (c == '`' || c == '{' || c == '}');
}

// What could change the host or the request line: controls, and a backslash or "@" that a parser
// may read as part of an authority.
bool refused(unsigned char c) { return c < 0x20 || c == 0x7F || c == '\\' || c == '@'; }

}  // namespace

Result<std::string> engine_url(int port, std::string_view path) {
  std::string target = (!path.empty() && path.front() == '/') ? std::string(path) : "/" + std::string(path);
  const auto refuse = [&] { return fail(FailureKind::refused, path, "Refused engine path: " + shown_text(path)); };
  static const char* hex = "0123456789ABCDEF";
  std::string url = "http://127.0.0.1:" + std::to_string(port);
  bool in_query = false, in_fragment = false;
  for (unsigned char c : target) {
    if (in_fragment) break;  // a fragment is never sent
    if (c == '#') {
      in_fragment = true;
      continue;
    }
    if (c == '?') in_query = true;
    if (refused(c) && !(in_query && c == '@')) return refuse();
    if (needs_encoding(c, in_query)) {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    } else {
      url += static_cast<char>(c);
    }
  }
  return url;
}

}  // namespace zorv
