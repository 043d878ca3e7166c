#pragma once
// Writes whose new files are not everyone's to read: the data folder's files are the user's alone.
#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** As write_file_atomic, a new file made with `new_file_mode`; a replaced file keeps its own. */
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned new_file_mode);

}  // namespace zorv
