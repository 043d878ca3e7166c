#pragma once
// Editor project files (".zorvedit") stored and loaded whole; the editor's LUT files (".cube") read too.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** True when the path, lower-cased, ends with the extension (given in lower case, with its dot). */
bool has_extension_ignoring_case(std::string_view path, std::string_view extension);

/** The whole text of a project or LUT file. */
Result<std::string> read_editor_text(const std::string& path);

/** Replaces a project file's whole text atomically; its folder must exist. */
Result<void> write_editor_text(const std::string& path, std::string_view text);

}  // namespace zorv
