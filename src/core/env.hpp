#pragma once
#include <optional>
#include <string>

namespace zorv {

/** An environment variable as Unicode text: none when unset or not valid UTF-8; an empty value is set. */
std::optional<std::string> env_text(const char* name);

}  // namespace zorv
