/*
 * Sweeps folders for leftovers, matching by name and age. Both public sweeps go through
 * clean_folder, which a Sweep tells how deep to go, which names count and how old a file must be.
 * The startup sweep deals with recorded outputs first, so what a dead program's record names can
 * go even when it is younger than the age limit. Errors skip an entry or end the listing of one
 * folder, and are not reported.
 */
#include "shell/stale_temp_files.hpp"

#include <sys/stat.h>

#include <ctime>
#include <system_error>

#include "core/files.hpp"
#include "core/folder_walk.hpp"
#include "media/filter_scripts.hpp"
#include "media/output_folder.hpp"
#include "platform/file_system.hpp"
#include "shell/locators.hpp"
#include "shell/unfinished_outputs.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr time_t kStaleSeconds = 60;

// A scratch folder nothing was written into for a while: the folder and every entry in it.
bool is_stale_scratch_folder(const fs::path& folder, const struct stat& self, time_t now) {
  if (now - self.st_mtime < kStaleSeconds) return false;
  std::error_code ec;
  // A folder's own time moves when entries come or go, not when a file in it grows, so the entries
  // are tested too.
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && now - st.st_mtime < kStaleSeconds) return false;
  }
  // A listing cut short proves nothing about the entries not seen, so the folder stays.
  return !ec;
}

struct Sweep {
  bool deep;
  bool partials;   // the engines' partial results too
  bool temps;      // the atomic writers' temporary files and scratch folders
  time_t min_age;  // seconds since the last write
};

void clean_folder(const fs::path& folder, const Sweep& sweep, FolderWalkGuard& guard, size_t depth) {
  struct stat self {};
  if (::lstat(folder.c_str(), &self) != 0 || !guard.enter(folder, self, depth)) return;
  const time_t now = std::time(nullptr);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    struct stat st {};
    // lstat describes a link itself, so a link passes neither the folder test nor the regular-file
    // test below: it is neither entered nor removed.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      std::error_code removed;
      const bool scratch = sweep.temps && is_scratch_folder_name(path.filename().native());
      if (sweep.deep && scratch && is_stale_scratch_folder(path, st, now))
        fs::remove_all(path, removed);
      else if (sweep.deep)
        clean_folder(path, sweep, guard, depth + 1);
      continue;
    }
    const std::string name = path.filename().native();
    const bool ours = (sweep.temps && is_atomic_temp_name(name)) || (sweep.partials && is_engine_partial_name(name));
    // The limit is inclusive: at 60, a file last written 59 seconds ago stays and one of 60
    // seconds goes.
    if (S_ISREG(st.st_mode) && ours && now - st.st_mtime >= sweep.min_age) platform::remove_file(path);
  }
}

}  // namespace

void remove_stale_temp_files(const std::vector<TempFolder>& folders) {
  for (const auto& folder : folders) {
    FolderWalkGuard guard;
    clean_folder(folder.path, {folder.deep, folder.engine_output, true, kStaleSeconds}, guard, 0);
  }
}

void remove_stale_temp_files_at_startup() {
  remove_unfinished_outputs();
  std::vector<TempFolder> folders;
  if (auto data = data_dir()) folders.push_back({*data, false});
  if (auto presets = presets_dir()) folders.push_back({*presets, false});
  if (auto backend = backend_dir()) folders.push_back({engine_output_dir(*backend), true, true});
  remove_stale_temp_files(folders);
  remove_stale_filter_scripts();
}

bool is_engine_partial_name(std::string_view name) {
  constexpr std::string_view kMark = ".part";
  // Something must stand between the dot and the mark: ".a.part" has 7 characters and passes,
  // "..part" has 6 and does not.
  return name.size() > 1 + kMark.size() && name.front() == '.' && name.ends_with(kMark);
}

void remove_engine_partials(const fs::path& folder) {
  FolderWalkGuard guard;
  // The atomic writers' files are left out, since an age limit of zero would take them in
  // mid-write.
  clean_folder(folder, {true, true, false, 0}, guard, 0);
}

}  // namespace zorv
