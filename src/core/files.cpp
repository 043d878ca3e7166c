#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/text.hpp"
#include "platform/retrying_io.hpp"

namespace zorv {
Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = platform::read_some(fd, buf, sizeof buf);
    if (n < 0) {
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

Result<std::string> read_file_bytes(const std::filesystem::path& path, uint64_t limit) {
  const std::string name = path_text(path.filename());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat st {};
  const int stat_error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (stat_error || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (stat_error) return fail(os_error_text(stat_error));
    // A folder fails as the system words it; a FIFO or a device would make the read wait.
    return fail(S_ISDIR(st.st_mode) ? os_error_text(EISDIR) : name + " is not a regular file");
  }
  const auto too_large = [&](uint64_t size) {
    const auto [shown_size, shown_limit] = size_texts_apart(size, limit);
    return fail(name + " is too large: " + shown_size + ", more than the " + shown_limit + " allowed");
  };
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return too_large(static_cast<uint64_t>(st.st_size));
  }
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = platform::read_some(fd, buf, sizeof buf);
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return fail(os_error_text(e));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > limit) {  // it grew while being read
      ::close(fd);
      return too_large(out.size());
    }
  }
  ::close(fd);
  return out;
}

Result<std::string> read_utf8_file(const std::filesystem::path& path, uint64_t limit) {
  auto bytes = read_file_bytes(path, limit);
  if (!bytes) return bytes.failure();
  if (!is_valid_utf8(*bytes)) return fail(std::string(kInvalidUtf8Text));
  return bytes;
}

Result<void> write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error_text(errno));
  const int write_error = platform::write_all(fd, bytes);
  if (::close(fd) != 0 && write_error == 0) return fail(os_error_text(errno));
  if (write_error != 0) return fail(os_error_text(write_error));
  return {};
}

std::string atomic_temp_template(const std::filesystem::path& path) {
  const std::string name = "." + path.filename().string() + std::string(kAtomicTempMark) + "XXXXXX";
  return path.parent_path().empty() ? name : (path.parent_path() / name).string();
}

namespace {

constexpr size_t kTempRandom = 6;

// The extension kept after a temporary name's random part: "." and what follows, or empty.
std::string kept_extension(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  return ext.size() > 1 && ext.find('.', 1) == std::string::npos ? ext : std::string();
}

mode_t replaced_file_mode(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
}

}  // namespace

bool is_atomic_temp_name(std::string_view name) {
  if (name.size() < 2 + kAtomicTempMark.size() + kTempRandom || name.front() != '.') return false;
  const size_t mark = name.rfind(kAtomicTempMark);
  if (mark == std::string_view::npos || mark < 2) return false;
  const std::string_view rest = name.substr(mark + kAtomicTempMark.size());
  if (rest.size() == kTempRandom) return rest.find('.') == std::string_view::npos;
  // A kept extension: the random part, ".", then no further dot.
  return rest.size() > kTempRandom + 1 && rest[kTempRandom] == '.' &&
         rest.substr(0, kTempRandom).find('.') == std::string_view::npos &&
         rest.substr(kTempRandom + 1).find('.') == std::string_view::npos;
}

bool is_scratch_folder_name(std::string_view name) {
  if (name.size() <= kScratchFolderPrefix.size() || !name.starts_with(kScratchFolderPrefix)) return false;
  return name.substr(kScratchFolderPrefix.size()).find_first_not_of("0123456789") == std::string_view::npos;
}

Result<std::filesystem::path> create_temp_beside(const std::filesystem::path& path) {
  const std::string ext = kept_extension(path);
  std::string name = atomic_temp_template(path) + ext;
  const int fd = ::mkostemps(name.data(), static_cast<int>(ext.size()), O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  ::close(fd);
  return std::filesystem::path(name);
}

Result<void> replace_with(const std::filesystem::path& temp, const std::filesystem::path& path) {
  // On the disk before the name: a crash right after the rename must not leave an empty file.
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  const bool synced = ::fsync(fd) == 0 && ::fchmod(fd, replaced_file_mode(path)) == 0;
  const int e = errno;
  ::close(fd);
  if (!synced) return fail(os_error_text(e));
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(os_error_text(errno));
  return {};
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  std::string tmpl = atomic_temp_template(path);
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  // mkostemp makes the file private; keep the mode of the file being replaced, else the usual 0644.
  const mode_t mode = replaced_file_mode(path);
  Result<void> written;
  if (const int write_error = platform::write_all(fd, bytes); write_error != 0)
    written = fail(os_error_text(write_error));
  if (written && ::fchmod(fd, mode) != 0) written = fail(os_error_text(errno));
  if (written && ::fsync(fd) != 0) written = fail(os_error_text(errno));
  if (::close(fd) != 0 && written) written = fail(os_error_text(errno));
  if (written && ::rename(tmpl.c_str(), path.c_str()) != 0) written = fail(os_error_text(errno));
  if (!written) ::unlink(tmpl.c_str());
  return written;
}

}  // namespace zorv
