#pragma once
// Opening a file once and checking what was opened. A name that was checked and is then opened
// again may lead elsewhere by then (a link swapped in between); a descriptor cannot.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace zorv::platform {

class OpenedFile {
 public:
  OpenedFile(int fd, const struct stat& status, std::filesystem::path real);
  OpenedFile(OpenedFile&& other) noexcept;
  OpenedFile& operator=(OpenedFile&&) = delete;
  OpenedFile(const OpenedFile&) = delete;
  ~OpenedFile();

  int fd() const { return fd_; }
  const struct stat& status() const { return status_; }
  /** Where the opened entry is, as the kernel names its descriptor (every link resolved). */
  const std::filesystem::path& real_path() const { return real_; }
  /** A name that a tool of ours opens this same entry by, whatever its path leads to since. */
  std::string descriptor_name() const;
  /** For a folder: removes its entry of that name, never a folder. 0, or the errno of the failure. */
  int remove_entry(const std::string& name) const;

 private:
  int fd_;
  struct stat status_;
  std::filesystem::path real_;
};

/**
 * Opens a regular file for reading, a link as its last component not followed, without waiting
 * on a FIFO or a device. The system's text when it cannot be opened; "not a regular file" for one
 * that is no regular file.
 */
Result<OpenedFile> open_regular_file(const std::filesystem::path& path);

/** Opens a folder only to name entries inside it (unlinkat), a link as its last component not followed. */
Result<OpenedFile> open_directory(const std::filesystem::path& path);

}  // namespace zorv::platform
