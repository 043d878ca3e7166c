#pragma once
// What the page does with the output folder as a whole and with single outputs in it.
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** Creates the engine output folder when missing and opens it in the file manager. */
Result<void> open_output_folder();

/** Shows the named file selected in the file manager; the path is not checked. */
Result<void> reveal_path(std::string_view page_path);

/**
 * The full path of an existing regular file inside the output folder, under the folder as the page
 * knows it (the name made canonical); "outside output folder" for anything that resolves elsewhere,
 * links included, "not a regular file" for a folder or a device.
 */
Result<std::string> output_file_path(std::string_view page_path);

/** The same for a job's result, which must have been made at `mark` (an `output_mark`) or later: an
 *  earlier render is refused as already_exists. */
Result<std::string> new_output_file_path(std::string_view page_path, std::string_view mark);

/** Removes an output inside the output folder and its recipe sidecar; never a folder. */
Result<void> delete_output(std::string_view page_path);

}  // namespace zorv
