#pragma once
// The desktop's file manager: opening a folder, and showing one file selected in its folder.
// Neither waits for the file manager; what it then shows is not observed.
#include <filesystem>

#include "core/result.hpp"

namespace zorv::platform {

/** Opens the folder with the desktop's default handler (xdg-open). */
Result<void> open_folder(const std::filesystem::path& folder);

/**
 * Shows the file selected in its folder through the freedesktop FileManager1 service on the session
 * bus; without one, opens the file's folder instead. Fails only when nothing could be started.
 */
Result<void> show_in_folder(const std::filesystem::path& file);

}  // namespace zorv::platform
