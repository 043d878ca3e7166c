#pragma once
// Whether a file was made after a moment, by the clock the file system stamps files with: an engine
// that names an earlier render as a new job's result must not make that render the job's.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** The moment now as the output folder's disk would stamp a file ("seconds.nanoseconds"). */
std::string output_mark();

/** Whether the file's status last changed (it was made, or renamed into place) at `mark` or later;
 *  a mark that cannot be read is an invalid_input failure. */
Result<bool> changed_since(const std::filesystem::path& file, std::string_view mark);

}  // namespace zorv
