/*
 * Clears what an earlier set-up left in the data folder, telling it from the present run's files
 * by a modification time before `started`. The runtime replacement is settled first, then
 * downloads, scratch paths and model partials are gone through in turn. What each step found is
 * gathered into one process-wide flag, which is raised here and never lowered again.
 */
#include "setup/setup_leftovers.hpp"

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <system_error>

#include "core/folder_walk.hpp"
#include "platform/file_system.hpp"
#include "setup/runtime_install.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> interrupted{false};

// lstat judges a link by its own time, not its target's. A missing path answers false, and so does
// one last written in the same second as `started`, since the comparison is strict.
bool written_before(const fs::path& path, time_t started) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_mtime < started;
}

bool remove_if_before(const fs::path& path, time_t started) {
  if (!written_before(path, started)) return false;
  std::error_code ec;
  fs::remove_all(path, ec);
  return true;
}

// The downloads folder is the set-up's own: every file in it is a download that never finished.
bool clear_downloads(const fs::path& downloads, time_t started) {
  bool found = false;
  std::error_code ec;
  // A downloads folder that is missing or unreadable sets `ec`, so the loop body never runs and
  // nothing counts as found.
  for (fs::directory_iterator it(downloads, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && written_before(it->path(), started))
      found = platform::remove_file(it->path()) == 0 || found;
  return found;
}

// A model's download goes to a ".part" beside where the file will be.
bool clear_model_partials(const fs::path& folder, time_t started, FolderWalkGuard& guard, size_t depth) {
  struct stat self {};
  if (::stat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode) || !guard.enter(folder, self, depth)) return false;
  bool found = false;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    if (!guard.stays_inside(path)) continue;
    if (it->is_directory(ec))
      found = clear_model_partials(path, started, guard, depth + 1) || found;
    else if (path.extension() == ".part" && it->is_regular_file(ec) && written_before(path, started))
      found = platform::remove_file(path) == 0 || found;
  }
  return found;
}

}  // namespace

void clear_interrupted_setup(const fs::path& data, time_t started) {
  bool found = settle_runtime_replacement(data);
  found = clear_downloads(data / "downloads", started) || found;
  // The removal stands left of `||`, so each path is still tried after an earlier one was found.
  for (const char* scratch : {"runtime.tmp", "ffmpeg.tmp", "ffmpeg/.ffmpeg.new", "ffmpeg/.ffprobe.new"})
    found = remove_if_before(data / scratch, started) || found;
  FolderWalkGuard guard;
  found = clear_model_partials(data / "models", started, guard, 0) || found;
  if (found) interrupted = true;
}

bool setup_was_interrupted() { return interrupted; }

}  // namespace zorv
