#include "webshell/media_url.hpp"

namespace zorv::webshell {
namespace {

// Compares without an early exit so response timing does not reveal how much of a token matched.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::optional<std::filesystem::path> media_request_file(std::string_view path, std::string_view token) {
  if (token.empty() || path.size() < token.size() + 2 || path[0] != '/') return std::nullopt;
  if (!same_secret(path.substr(1, token.size()), token) || path[token.size() + 1] != '/') return std::nullopt;
  const std::string_view file = path.substr(token.size() + 1);
  if (file.find('\0') != std::string_view::npos) return std::nullopt;
  return std::filesystem::path(file);
}

}  // namespace zorv::webshell
