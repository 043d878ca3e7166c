#pragma once
// The page's file dialogs: its filter text (label and patterns, "|" between them, ";" between
// patterns) turned into the desktop chooser's filters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_handle.hpp"
#include "core/result.hpp"
#include "platform/file_chooser.hpp"

namespace zorv {

/** Why the dialog cannot show: the filter or the name holds a single quote or a control character. */
std::optional<std::string> dialog_refusal(std::string_view filter, std::string_view name);

/**
 * The filters of a text such as "Video|*.mp4;*.mov|All files|*.*". Patterns match either letter case,
 * as they do on the page's home platform; "*.*" and "*" match every file; a label without patterns is dropped.
 */
std::vector<platform::FileFilter> dialog_filters(std::string_view filter);

/** Shows the dialog on the main thread while this task waits; the chosen paths, [] when cancelled. */
Result<std::vector<std::string>> pick_files(AppHandle& app, bool save, const std::string& filter,
                                            const std::string& name);

}  // namespace zorv
