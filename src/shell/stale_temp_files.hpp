#pragma once
// Temporary files that atomic writes leave when the program is killed mid-write.
#include <filesystem>
#include <string_view>
#include <vector>

namespace zorv {

/**
 * Removes the atomic writers' temporary files (older than a minute, so another instance's write in
 * progress is spared) from each folder, and from the folders below those marked `deep`, where
 * scratch folders untouched for as long go too; in folders marked `engine_output`, also the
 * engines' hidden partial results. Links are never followed.
 */
struct TempFolder {
  std::filesystem::path path;
  bool deep = false;
  bool engine_output = false;
};
void remove_stale_temp_files(const std::vector<TempFolder>& folders);

/**
 * What killed runs left: the unfinished outputs of programs no longer running, then the temporary
 * files of the program's own folders: the data and presets folders, and the engine output tree, and
 * the editor exports' filter scripts.
 */
void remove_stale_temp_files_at_startup();

/** A standalone engine's hidden partial result (".name.part"), which it renames once whole. */
bool is_engine_partial_name(std::string_view name);

/** Every partial result in the output tree below `folder`, whatever its age: for when no engine runs. */
void remove_engine_partials(const std::filesystem::path& folder);

}  // namespace zorv
