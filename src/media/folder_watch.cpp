/*
 * Remembers a folder by device and inode number, then compares that identity with whatever the
 * path leads to later.
 */
#include "media/folder_watch.hpp"

#include <sys/stat.h>

#include "core/text.hpp"

namespace zorv {

FolderWatch::FolderWatch(std::filesystem::path folder) : folder_(std::move(folder)) {
  struct stat st {};
  if (::stat(folder_.c_str(), &st) == 0) at_start_ = Identity{st.st_dev, st.st_ino};
}

bool FolderWatch::gone() const {
  if (!at_start_) return false;
  struct stat st {};
  // A stat that succeeds is not enough: an unmounted disk leaves its empty mount point behind
  // under the same path, with another identity.
  return ::stat(folder_.c_str(), &st) != 0 || st.st_dev != at_start_->device || st.st_ino != at_start_->inode;
}

Failure FolderWatch::gone_failure(const std::string& what) const {
  return fail(
      FailureKind::not_found, folder_.native(),
      "The disk that holds " + shown_text(path_text(folder_)) + " went away during " + what + ", so it was stopped.");
}

}  // namespace zorv
