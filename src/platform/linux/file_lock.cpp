/*
 * Opens lock files and takes advisory flock locks on them without waiting. A lock belongs to the
 * open file, so the descriptor must stay open as long as the lock is wanted.
 */
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace zorv::platform {

UniqueFd open_lock_file(const std::filesystem::path& path, bool make) {
  // A link as the last part of the path is refused, and a FIFO cannot make the open wait before
  // the type check below rejects it.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  UniqueFd fd(::open(path.c_str(), O_RDWR | (make ? O_CREAT : 0) | kFlags, 0600));
  // A folder that cannot be written may still hold the lock file of a studio that can lock it.
  if (!fd && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = UniqueFd(::open(path.c_str(), O_RDONLY | kFlags));
  if (!fd && errno == EISDIR) errno = EINVAL;
  if (!fd) return fd;
  struct stat st {};
  const int e = ::fstat(fd.get(), &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  if (e == 0) return fd;
  fd.close();
  // Set again because the close may have changed errno, which is how callers learn the reason.
  errno = e;
  return UniqueFd();
}

int try_lock_file(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

// Probes with a shared lock, which only an exclusive holder refuses, so two probes do not see each
// other. Don't pass a descriptor that holds the lock: the probe would convert that lock and then
// drop it.
bool locked_elsewhere(int fd) {
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  ::flock(fd, LOCK_UN);
  return false;
}

int make_folder(const std::filesystem::path& folder, unsigned mode) {
  return ::mkdir(folder.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

}  // namespace zorv::platform
