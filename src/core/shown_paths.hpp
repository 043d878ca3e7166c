#pragma once
// The interface shows names that are not UTF-8 with U+FFFD in place of the bytes it cannot show, and
// hands that text back. Such a path still reaches its file: each missing component is matched against
// the names of its folder as they are shown.
#include <filesystem>
#include <optional>

namespace zorv {

/**
 * The entry that a path as shown names: the path itself when it exists, else the entry whose
 * components show as the missing ones do. None when nothing matches, and none when two names of a
 * folder show alike, so a path never reaches a file other than the one shown.
 */
std::optional<std::filesystem::path> find_shown_path(const std::filesystem::path& shown);

}  // namespace zorv
