#pragma once
// The guard every folder walk shares: each real folder (device and inode) is entered once per walk,
// so links that point twice at one folder cannot make a walk exponential; a link is followed only
// when it leads to a place inside the walk's first folder, so a link to "/" cannot make the walk
// read the whole disk; a walk is bounded in folders and depth; and special file systems (/proc,
// /sys and the like) are never entered.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <utility>

namespace zorv {

class FolderWalkGuard {
 public:
  static constexpr size_t kMaxFolders = 20000;
  static constexpr size_t kMaxDepth = 48;

  /** True when the folder (`st` from stat, links followed) may be entered at this depth; it then
   *  counts as visited. The folder entered at depth 0 is the walk's own: nothing outside it is
   *  entered after it. */
  bool enter(const std::filesystem::path& folder, const struct stat& st, size_t depth);

  /** True unless the entry is a link whose target lies outside the walk's own folder. */
  bool stays_inside(const std::filesystem::path& entry) const;

 private:
  std::set<std::pair<dev_t, ino_t>> visited_;
  std::filesystem::path root_;  // canonical
};

/** True for a file system of the kernel's own (proc, sysfs, cgroup, debugfs...), never walked. */
bool on_special_file_system(const std::filesystem::path& folder);

}  // namespace zorv
