#pragma once
// Opening a file once and checking what was opened. A name that was checked and is then opened
// again may lead elsewhere by then (a link swapped in between); a descriptor cannot.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "platform/file_system.hpp"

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
  /**
   * For a folder: makes a new file of that name in it for writing, never through a link and never
   * one that exists; an empty handle, with errno set, when it cannot.
   */
  UniqueFd create_file(const std::string& name, unsigned mode) const;
  /** For a folder: renames its entry `from` to `to`, replacing what `to` names (a link is replaced, never followed). */
  int rename_entry(const std::string& from, const std::string& to) const;
  /** For a folder: makes a folder of that name in it. 0, or the errno. */
  int make_folder(const std::string& name, unsigned mode) const;
  /** For a folder: the permission bits of its regular file of that name; none for anything else. */
  std::optional<unsigned> file_mode(const std::string& name) const;
  /** A second handle on the same entry. */
  Result<OpenedFile> duplicate() const;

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

/** Opens an entry of any kind for reading as open_regular_file does, leaving its kind to the reader. */
Result<OpenedFile> open_for_reading(const std::filesystem::path& path);

/**
 * Reads all of an open file (`status` its fstat), named `name` in the texts, at most `limit` bytes:
 * a folder fails as the system words it, anything else not regular as "NAME is not a regular file",
 * a larger file as "NAME is too large: ...".
 */
Result<std::string> read_whole_file(int fd, const struct stat& status, std::string_view name, std::uint64_t limit);

/** Opens a folder only to name entries inside it (unlinkat), a link as its last component not followed. */
Result<OpenedFile> open_directory(const std::filesystem::path& path);

/** Opens the folder `name` inside the opened folder `folder` as open_directory does. */
Result<OpenedFile> open_directory_in(const OpenedFile& folder, const std::string& name);

/**
 * Opens an entry for reading as open_for_reading does, except that a link as its last component is
 * followed: what was opened, and where it is, is then checked by its real path.
 */
Result<OpenedFile> open_following_links(const std::filesystem::path& path);

/** The name a tool of ours opens the open descriptor by, e.g. a file it is to write. */
std::string descriptor_name(int fd);

}  // namespace zorv::platform
