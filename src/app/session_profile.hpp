#pragma once
// The web view's storage for a session whose data folder cannot be written: a private copy of what is
// stored there, so the user's settings read back as they are and a change holds until the studio closes.
#include <filesystem>
#include <optional>

namespace zorv {

/** A private folder holding a copy of the profile's stored data; none when it cannot be made. */
std::optional<std::filesystem::path> session_copy_of_profile(const std::filesystem::path& profile);

/** Removes the copy made for this session, if any, as the studio ends. */
void remove_session_profile();

}  // namespace zorv
