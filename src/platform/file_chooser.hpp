#pragma once
// The desktop's own open and save dialogs (GTK's native chooser, which goes through the desktop
// portal where one is in use).
#include <string>
#include <vector>

#include "core/result.hpp"

namespace zorv::platform {

struct FileFilter {
  std::string label;
  std::vector<std::string> patterns;  // glob patterns such as "*.[mM][pP]4"
  bool operator==(const FileFilter&) const = default;
};

struct FileChooserRequest {
  bool save = false;                // save: one file; open: several may be chosen
  std::vector<FileFilter> filters;  // none: every file
  std::string suggested_name;       // the save dialog's proposed file name
};

/**
 * Shows the dialog and waits for the user; answers the chosen local paths, none when cancelled.
 * Must run on the GTK main thread; fails when GTK has not been set up in this process.
 */
Result<std::vector<std::string>> run_file_chooser(const FileChooserRequest& request);

}  // namespace zorv::platform
