#pragma once
// What the page does with the output folder as a whole and with single outputs in it.
#include <string_view>

#include "core/result.hpp"

namespace zorv {

/** Creates the engine output folder when missing and opens it in the file manager. */
Result<void> open_output_folder();

/** Shows the named file selected in the file manager; the path is not checked ("\" read as "/"). */
Result<void> reveal_path(std::string_view page_path);

/** Removes an output inside the output folder and its recipe sidecar; never a folder. */
Result<void> delete_output(std::string_view page_path);

}  // namespace zorv
