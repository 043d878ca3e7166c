#pragma once
// Whether the studio can keep anything in its data folder: one that cannot be written (mounted
// read-only, or not the user's to write), or that is missing and cannot be made (its parent is another
// user's), keeps settings and the autosave only until the studio closes.
#include <filesystem>

#include "core/json.hpp"

namespace zorv {

/** The folder is there and cannot be written by this user. */
bool folder_read_only(const std::filesystem::path& folder);

/** The folder is missing and this user cannot make it. */
bool folder_cannot_be_made(const std::filesystem::path& folder);

/** Nothing can be kept in the folder: read-only, or missing for good. */
bool folder_keeps_nothing(const std::filesystem::path& folder);

/**
 * For the page: {"folder": the data folder or null, "read_only": whether it cannot be written,
 * "cannot_make": whether it is missing and cannot be made}.
 */
Json data_folder_state();

}  // namespace zorv
