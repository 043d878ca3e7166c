#pragma once
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** Writes every byte to the descriptor, retrying short and interrupted writes; the system's text on failure. */
Result<void> write_all_fd(int fd, std::string_view bytes);

}  // namespace zorv
