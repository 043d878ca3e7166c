#pragma once
// The guard every folder walk shares: each real folder (device and inode) is entered once per walk,
// so links that point twice at one folder cannot make a walk exponential; a walk is bounded in
// folders and depth; and special file systems (/proc, /sys and the like) are never entered.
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
   *  counts as visited. */
  bool enter(const std::filesystem::path& folder, const struct stat& st, size_t depth);

 private:
  std::set<std::pair<dev_t, ino_t>> visited_;
};

/** True for a file system of the kernel's own (proc, sysfs, cgroup, debugfs...), never walked. */
bool on_special_file_system(const std::filesystem::path& folder);

}  // namespace zorv
