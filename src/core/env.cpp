/*
 * Reads an environment variable and treats text that is not UTF-8 as unset.
 */
#include "core/env.hpp"

#include <cstdlib>

#include "core/text.hpp"

namespace zorv {

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace zorv
