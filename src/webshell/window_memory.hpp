#pragma once
// The main window's size as it was last closed, kept beside the web view's profile for the next start.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "webshell/window_fit.hpp"

namespace zorv::webshell {

inline constexpr std::string_view kWindowSizeFile = "window-size.json";

/** The size kept in the text, or none when it holds no width and height that a window could have. */
std::optional<WindowSize> read_window_size(std::string_view text);
std::string window_size_text(WindowSize size);

/** The size kept in the folder, or none (no file, or one that cannot be read). */
std::optional<WindowSize> remembered_window_size(const std::filesystem::path& folder);
Result<void> remember_window_size(const std::filesystem::path& folder, WindowSize size);

}  // namespace zorv::webshell
