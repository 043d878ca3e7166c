#include "platform/opened_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/text.hpp"

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

std::string fd_link(pid_t pid, int fd) { return "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd); }

Result<OpenedFile> open_entry(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat st {};
  std::error_code ec;
  fs::path real = fs::read_symlink(fd_link(::getpid(), fd), ec);
  if (::fstat(fd, &st) != 0 || ec) {
    const int error = ec ? ec.value() : errno;
    ::close(fd);
    return fail(os_error_text(error));
  }
  // An entry removed since it was opened is named "... (deleted)", which is no path.
  if (st.st_nlink == 0) {
    ::close(fd);
    return fail(os_error_text(ENOENT));
  }
  return OpenedFile(fd, st, std::move(real));
}

}  // namespace

OpenedFile::OpenedFile(int fd, const struct stat& status, fs::path real)
    : fd_(fd), status_(status), real_(std::move(real)) {}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_), real_(std::move(other.real_)) {}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OpenedFile::descriptor_name() const { return fd_link(::getpid(), fd_); }

int OpenedFile::remove_entry(const std::string& name) const {
  return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
}

Result<OpenedFile> open_regular_file(const fs::path& path) {
  auto opened = open_entry(path, O_RDONLY | O_NONBLOCK);
  if (!opened) return opened;
  if (!S_ISREG(opened->status().st_mode)) return fail("not a regular file");
  return opened;
}

Result<OpenedFile> open_directory(const fs::path& path) {
  auto opened = open_entry(path, O_PATH | O_DIRECTORY);
  return opened;
}

}  // namespace zorv::platform
