#pragma once
// Confining a path that comes from the page to one folder: join it the way the page means it,
// resolve every link, then compare whole components.
#include <filesystem>
#include <string_view>

#include "core/result.hpp"
#include "platform/opened_file.hpp"

namespace zorv {

/**
 * Joins a page path onto a base folder, taken as given ("\" is a letter of a name): an absolute path
 * replaces the base, "." is dropped and ".." removes the component before it (without looking at the
 * disk).
 */
std::filesystem::path join_page_path(const std::filesystem::path& base, std::string_view page_path);

/** The canonical form of an existing entry (every link resolved); else the system's error text. */
Result<std::filesystem::path> canonical_existing(const std::filesystem::path& path);

/** True when `folder`'s components are a proper prefix of `path`'s (both canonical). */
bool lies_strictly_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

/**
 * Resolves a page path against a folder: the canonical existing entry, which must lie strictly inside
 * the folder's canonical form. A missing entry answers the system's text; one outside, `outside_text`.
 */
Result<std::filesystem::path> resolve_inside(const std::filesystem::path& folder, std::string_view page_path,
                                             std::string_view outside_text);

/**
 * Opens the folder that holds `entry` (a canonical path strictly inside the canonical `folder`) and
 * checks that what was opened is `folder` or lies inside it, so the entry is then removed through the
 * descriptor: a folder swapped for a link since the check leads nowhere. `outside_text` when it no
 * longer lies inside; the system's text when it cannot be opened.
 */
Result<platform::OpenedFile> open_entry_folder(const std::filesystem::path& entry, const std::filesystem::path& folder,
                                               std::string_view outside_text);

}  // namespace zorv
