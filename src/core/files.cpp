#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/text.hpp"

namespace zorv {
Result<void> write_all_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return fail(os_error_text(e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes.failure();
  if (!is_valid_utf8(*bytes)) return fail(std::string(kInvalidUtf8Text));
  return bytes;
}

Result<void> write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  auto written = write_all_fd(fd, bytes);
  if (::close(fd) != 0 && written) return fail(os_error_text(errno));
  return written;
}

std::string atomic_temp_template(const std::filesystem::path& path) {
  const std::string name = "." + path.filename().string() + std::string(kAtomicTempMark) + "XXXXXX";
  return path.parent_path().empty() ? name : (path.parent_path() / name).string();
}

bool is_atomic_temp_name(std::string_view name) {
  constexpr size_t kRandom = 6;
  if (name.size() < 2 + kAtomicTempMark.size() + kRandom || name.front() != '.') return false;
  return name.substr(name.size() - kRandom - kAtomicTempMark.size(), kAtomicTempMark.size()) == kAtomicTempMark;
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  std::string tmpl = atomic_temp_template(path);
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  // mkostemp makes the file private; keep the mode of the file being replaced, else the usual 0644.
  struct stat st {};
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  auto written = write_all_fd(fd, bytes);
  if (written && ::fchmod(fd, mode) != 0) written = fail(os_error_text(errno));
  if (written && ::fsync(fd) != 0) written = fail(os_error_text(errno));
  if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
  if (written && ::rename(tmpl.c_str(), path.c_str()) != 0) written = fail(os_error_text(errno));
  if (!written) ::unlink(tmpl.c_str());
  return written;
}

}  // namespace zorv
