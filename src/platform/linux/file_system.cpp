/*
 * Wraps the basic file calls: opening, locking, syncing, renaming and removing. UniqueFd owns one
 * descriptor and closes it when destroyed, with -1 meaning that it holds none. Calls that give a
 * descriptor return an empty UniqueFd on failure and leave the reason in errno, to be read before
 * another call changes it; the calls returning int give 0 or the error number itself.
 */
#include "platform/file_system.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/text.hpp"
#include "platform/os_failure.hpp"

namespace zorv::platform {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check, moving an object onto itself would close its descriptor and lose it.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() { close(); }

// Hands the descriptor to the caller, who must close it from then on.
int UniqueFd::release() { return std::exchange(fd_, -1); }

int UniqueFd::close() {
  if (fd_ < 0) return 0;
  // The member becomes -1 before the result is known, so a failed close is never repeated on a
  // number that another thread may have been given since.
  return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

// The mode counts only when the call creates the file, and the process's umask still takes bits
// away from it.
UniqueFd open_file(const std::filesystem::path& path, OpenFor purpose, unsigned mode) {
  int flags = O_CLOEXEC;
  switch (purpose) {
    case OpenFor::Reading:
      flags |= O_RDONLY;
      break;
    case OpenFor::ReadingNoWait:
      // Opening a FIFO that has no writer returns at once instead of waiting.
      flags |= O_RDONLY | O_NONBLOCK;
      break;
    case OpenFor::Replacing:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenFor::Appending:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  return UniqueFd(::open(path.c_str(), flags, static_cast<mode_t>(mode)));
}

// The template must hold "XXXXXX" just before its suffix, as in "clip-XXXXXX.png" with a suffix
// length of 4. The call writes the name it picked into the same string.
UniqueFd create_unique_file(std::string& name_template, size_t suffix_length) {
  return UniqueFd(::mkostemps(name_template.data(), static_cast<int>(suffix_length), O_CLOEXEC));
}

int sync_file(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int set_file_mode(int fd, unsigned mode) {
  if (::fchmod(fd, static_cast<mode_t>(mode)) == 0) return 0;
  // A disk that holds no modes (FAT in user space, a kernel FAT mount, some network shares) answers
  // so even for the owner: the file is written all the same, as the disk's own rules make it.
  if (errno == ENOSYS || errno == EPERM || errno == EOPNOTSUPP) return 0;
  return errno;
}

// Waits as long as another open file holds the lock; a signal handler can end the wait with EINTR.
int lock_file(int fd) { return ::flock(fd, LOCK_EX) == 0 ? 0 : errno; }

Result<void> make_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return os_failure(errno, folder);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return os_failure(errno, folder);
  // lstat does not follow links, so a link in the folder's place fails here even when it leads to
  // a folder of this user.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return fail(FailureKind::permission, folder.native(),
                "The folder " + path_text(folder) + " is not this user's own");
  // Group and other bits are taken away from a folder that was there before: 0755 & 077 is 055, so
  // it becomes 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return os_failure(errno, folder);
  return {};
}

int remove_file(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

// Replaces a file already at `to` in one step; between two file systems it fails with EXDEV.
int rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace zorv::platform
