#pragma once
// Whether the studio can keep anything in its data folder: one that cannot be written (mounted
// read-only, or not the user's to write) keeps settings and the autosave only until the studio closes.
#include <filesystem>

#include "core/json.hpp"

namespace zorv {

/** The folder is there and cannot be written by this user. */
bool folder_read_only(const std::filesystem::path& folder);

/** For the page: {"folder": the data folder or null, "read_only": whether it cannot be written}. */
Json data_folder_state();

}  // namespace zorv
