#pragma once
// Editor project files (".zorvedit") stored and loaded whole; the editor's LUT files (".cube") read too.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

// A project is a timeline's clips and settings, never its media.
inline constexpr uint64_t kProjectFileLimit = 32 << 20;
// The largest LUTs in use have 65 points an axis: 274,625 lines of three numbers, some 10 MiB of text.
inline constexpr uint64_t kLutFileLimit = 32 << 20;

/** True when the path, lower-cased, ends with the extension (given in lower case, with its dot). */
bool has_extension_ignoring_case(std::string_view path, std::string_view extension);

/** The whole text of a project or LUT file, each kind at most its limit. */
Result<std::string> read_editor_text(const std::string& path);

/** Replaces a project file's whole text atomically; its folder must exist. */
Result<void> write_editor_text(const std::string& path, std::string_view text);

}  // namespace zorv
