#pragma once
// The editor's autosave: one project file in the data folder, written atomically. Restoring takes it
// out of the way first, so a restore that never finishes (the studio hung or was killed on it) is not
// tried again at the next start: that file is set aside under a name of its own and reported.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace zorv {

struct TakenAutosave {
  std::optional<std::string> text;    // the project text to restore
  std::optional<std::string> kept;    // where an autosave that will not be restored was set aside
  std::optional<std::string> reason;  // why it was set aside
};

/**
 * The autosave to restore, moved to its restoring name until the next write; or, when the last
 * restore never finished or the file cannot be read, that file set aside with the reason.
 */
Result<TakenAutosave> take_autosave(const std::filesystem::path& folder);

/** Replaces the autosave atomically (creating the folder) and ends a restore in progress. */
Result<void> write_autosave(const std::filesystem::path& folder, std::string_view text);

/** Sets the autosave being restored aside (the page refused it); answers its new path. */
Result<std::string> keep_autosave(const std::filesystem::path& folder);

/** The data folder's "editor" folder, which holds the autosave. */
Result<std::filesystem::path> autosave_folder();

}  // namespace zorv
