#pragma once
// Unpacks a downloaded archive (tar in any compression, or zip; told apart by content) into a
// folder without letting any entry land outside it.
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace zorv {

/**
 * Extracts every entry below `dest` (which must exist). Refused, failing the whole unpack: names
 * that are absolute or hold "..", links whose target is absolute or leads out of `dest`, devices
 * and pipes, and anything that would be written through a link on disk. Modes are limited to
 * 0755 (no set-id, sticky or group/other write bits); owners are never restored. The failure's
 * kind tells a hostile archive (untrusted), a broken one (invalid_input), an entry of a kind not
 * unpacked (unsupported) and a full disk (no_space); its text describes the first problem for the
 * log, and callers answer their own message.
 */
Result<void> extract_archive_safely(const std::filesystem::path& archive, const std::filesystem::path& dest);

/**
 * Deletes the folder with everything in it, creates it anew and extracts into it. On a failure the
 * folder is removed again and the answer is a text for the user: a full disk names `name` and the
 * folder's parent, any other problem with the archive answers `failed_text` with the problem's kind
 * about the archive (the detail goes to the app log). A folder that cannot be created answers its kind.
 */
Result<void> unpack_into_empty_folder(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                      const std::string& name, const std::string& failed_text);

/**
 * Removes what a failed install attempt left (its unpack folder and the downloaded archive, since a
 * new attempt downloads again anyway) and hands back why it failed.
 */
Failure discard_unpack_attempt(const std::filesystem::path& folder, const std::filesystem::path& archive, Failure why);

}  // namespace zorv
