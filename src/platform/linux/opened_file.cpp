/*
 * Opens files and folders and keeps each descriptor together with the status and real path read
 * from it. Every way of opening ends in take_opened, so these facts describe the entry that was
 * opened, even if another one takes its name later. A folder held this way is the base for
 * creating, renaming and removing entries by name, which keeps working when the folder is moved.
 * Regular files can be read whole up to a size limit.
 */
#include "platform/opened_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/text.hpp"
#include "platform/os_failure.hpp"
#include "platform/retrying_io.hpp"

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

// Process 42 and descriptor 7 give "/proc/42/fd/7".
std::string fd_link(pid_t pid, int fd) { return "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd); }

// Takes an open descriptor, fresh from open, openat or a dup, into an OpenedFile.
Result<OpenedFile> take_opened(int fd, const fs::path& item) {
  if (fd < 0) return os_failure(errno, item);
  struct stat st {};
  std::error_code ec;
  // The kernel answers with the absolute path of the opened entry, with links already resolved,
  // whatever form the caller's path had.
  fs::path real = fs::read_symlink(fd_link(::getpid(), fd), ec);
  if (::fstat(fd, &st) != 0 || ec) {
    // Picked before the close, which could change errno.
    const int error = ec ? ec.value() : errno;
    ::close(fd);
    return os_failure(error, item);
  }
  // An entry removed since it was opened is named "... (deleted)", which is no path.
  if (st.st_nlink == 0) {
    ::close(fd);
    return os_failure(ENOENT, item);
  }
  // From here the OpenedFile owns the descriptor and closes it.
  return OpenedFile(fd, st, std::move(real));
}

// Refuses a link only as the last part of the path; links among the folders before it are still
// followed.
Result<OpenedFile> open_entry(const fs::path& path, int flags) {
  return take_opened(::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW), path);
}

}  // namespace

OpenedFile::OpenedFile(int fd, const struct stat& status, fs::path real)
    : fd_(fd), status_(status), real_(std::move(real)) {}

// The source is left with -1, so its destructor closes nothing.
OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_), real_(std::move(other.real_)) {}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OpenedFile::descriptor_name() const { return platform::descriptor_name(fd_); }

// Names this process by number and not as "self", so the name means the same descriptor when
// another process opens it. It holds only while the descriptor is open.
std::string descriptor_name(int fd) { return fd_link(::getpid(), fd); }

// Removes files and links but not folders, which need another flag.
int OpenedFile::remove_entry(const std::string& name) const {
  return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
}

// O_EXCL makes this fail with EEXIST when the name is taken, even by a link that leads nowhere, so
// an existing file is never opened or cut short.
UniqueFd OpenedFile::create_file(const std::string& name, unsigned mode) const {
  return UniqueFd(
      ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode)));
}

int OpenedFile::rename_entry(const std::string& from, const std::string& to) const {
  return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0 ? 0 : errno;
}

int OpenedFile::make_folder(const std::string& name, unsigned mode) const {
  return ::mkdirat(fd_, name.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

// Empty for a missing entry and also for a folder or link. A status mode of 0100644 gives 0644:
// the mask drops the file type and keeps the permission and set-id bits.
std::optional<unsigned> OpenedFile::file_mode(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mode & 07777;
}

// The copy shares the read position with the original. The status and path are read afresh, so
// this fails once the entry has been removed.
Result<OpenedFile> OpenedFile::duplicate() const { return take_opened(::fcntl(fd_, F_DUPFD_CLOEXEC, 0), real_); }

Result<OpenedFile> open_for_reading(const fs::path& path) { return open_entry(path, O_RDONLY | O_NONBLOCK); }

Result<OpenedFile> open_regular_file(const fs::path& path) {
  auto opened = open_for_reading(path);
  if (!opened) return opened;
  // The type comes from the open descriptor, so the entry cannot be swapped between check and use.
  if (!S_ISREG(opened->status().st_mode)) return fail(FailureKind::unsupported, path.native(), "not a regular file");
  return opened;
}

// An O_PATH descriptor cannot be read or listed; it serves as a starting point for calls that take
// a name, and needs no read permission on the folder itself.
Result<OpenedFile> open_directory(const fs::path& path) { return open_entry(path, O_PATH | O_DIRECTORY); }

Result<OpenedFile> open_directory_in(const OpenedFile& folder, const std::string& name) {
  return take_opened(::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                     folder.real_path() / name);
}

Result<OpenedFile> open_following_links(const fs::path& path) {
  return take_opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), path);
}

// `status` must come from the same descriptor. Reading starts at its current position, and a file
// of exactly `limit` bytes is still accepted.
Result<std::string> read_whole_file(int fd, const struct stat& status, std::string_view name, std::uint64_t limit) {
  if (!S_ISREG(status.st_mode)) {
    // A FIFO or a device would make the read wait.
    if (S_ISDIR(status.st_mode)) return fail(FailureKind::is_a_folder, name);
    return fail(FailureKind::unsupported, name, std::string(name) + " is not a regular file");
  }
  const auto too_large = [&](std::uint64_t size) {
    const auto [shown_size, shown_limit] = size_texts_apart(size, limit);
    return fail(FailureKind::too_large, name,
                std::string(name) + " is too large: " + shown_size + ", more than the " + shown_limit + " allowed");
  };
  // Checked before the reserve, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(status.st_size) > limit) return too_large(static_cast<std::uint64_t>(status.st_size));
  std::string out;
  out.reserve(static_cast<size_t>(status.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = read_some(fd, buf, sizeof buf);
    if (n < 0) return os_failure(errno, std::string(name));
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    // The size in `status` may be out of date. With this check the text passes the limit by at
    // most one buffer before the read is given up.
    if (out.size() > limit) return too_large(out.size());  // it grew while being read
  }
  return out;
}

}  // namespace zorv::platform
