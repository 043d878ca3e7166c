/*
 * Decides which folders a recursive walk may enter, so that it ends and stays under its starting
 * folder. The walk must enter its root at depth 0 first, which fixes the resolved root that links
 * are later compared with. Entered folders are remembered by device and inode.
 */
#include "core/folder_walk.hpp"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <system_error>

namespace zorv {

bool on_special_file_system(const std::filesystem::path& folder) {
  constexpr std::array<long, 13> kSpecial = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,    CGROUP_SUPER_MAGIC,        CGROUP2_SUPER_MAGIC,
      DEBUGFS_MAGIC,    TRACEFS_MAGIC,  SECURITYFS_MAGIC,          DEVPTS_SUPER_MAGIC,
      BPF_FS_MAGIC,     PSTOREFS_MAGIC, 0x62656570 /* configfs */, 0x65735543 /* fusectl */,
      0x42494e4d /* binfmt_misc */};
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return true;  // cannot tell: do not walk it
  return std::find(kSpecial.begin(), kSpecial.end(), static_cast<long>(fs.f_type)) != kSpecial.end();
}

bool FolderWalkGuard::enter(const std::filesystem::path& folder, const struct stat& st, size_t depth) {
  if (!S_ISDIR(st.st_mode) || depth > kMaxDepth || visited_.size() >= kMaxFolders) return false;
  // The same folder reached again, through a link or another mount, is refused, which breaks
  // loops.
  if (visited_.count({st.st_dev, st.st_ino}) || on_special_file_system(folder)) return false;
  if (depth == 0) {
    std::error_code ec;
    root_ = std::filesystem::canonical(folder, ec);
    if (ec) return false;
  } else if (!stays_inside(folder)) {
    return false;
  }
  // Recorded only once the checks have passed, so a refused folder does not count towards
  // kMaxFolders.
  visited_.insert({st.st_dev, st.st_ino});
  return true;
}

// Entries below entered folders are inside unless they are links themselves, so only links are
// resolved.
bool FolderWalkGuard::stays_inside(const std::filesystem::path& entry) const {
  struct stat st {};
  if (::lstat(entry.c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode)) return true;
  std::error_code ec;
  const auto real = std::filesystem::canonical(entry, ec);
  if (ec || root_.empty()) return false;
  // Compares whole components: with root "/a/b", "/a/b/c" is inside but "/a/bc" is not, though its
  // text starts alike.
  auto r = real.begin();
  for (auto part = root_.begin(); part != root_.end(); ++part, ++r)
    if (r == real.end() || *r != *part) return false;
  return true;
}

}  // namespace zorv
