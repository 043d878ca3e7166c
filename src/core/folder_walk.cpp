#include "core/folder_walk.hpp"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>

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
  if (visited_.count({st.st_dev, st.st_ino}) || on_special_file_system(folder)) return false;
  visited_.insert({st.st_dev, st.st_ino});
  return true;
}

}  // namespace zorv
