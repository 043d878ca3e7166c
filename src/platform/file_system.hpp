#pragma once
// The file calls made below the standard library: a descriptor that closes itself, files opened
// so that no child inherits them, and single entries removed or renamed. Failures answer the errno.
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace zorv::platform {

/** An open descriptor, closed when the handle goes. */
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  /** The descriptor, no longer closed by the handle. */
  int release();
  /** Closes it now: 0, or the errno of a close that failed (a write the disk may not have taken). */
  int close();

 private:
  int fd_ = -1;
};

enum class OpenFor {
  Reading,
  ReadingNoWait,  // a FIFO or a device opens without waiting for a writer
  Replacing,      // written from empty, made with `mode` when missing
  Appending,      // written at its end, made with `mode` when missing
};

/** Opens the file; an empty handle, with errno set, when it cannot be opened. */
UniqueFd open_file(const std::filesystem::path& path, OpenFor purpose, unsigned mode = 0644);

/**
 * Makes a new file, private to this user, named by `name_template` with its "XXXXXX" (followed by
 * `suffix_length` more characters) replaced in place; an empty handle, with errno set, when it cannot.
 */
UniqueFd create_unique_file(std::string& name_template, size_t suffix_length = 0);

/** Puts what was written to the file on the disk: 0, or the errno. */
int sync_file(int fd);

/**
 * Sets the permission bits of a file this process made: 0, also where the disk holds no modes; or the
 * errno.
 */
int set_file_mode(int fd, unsigned mode);

/** Waits for the exclusive lock on the open file, held until it is closed: 0, or the errno. */
int lock_file(int fd);

/**
 * Makes the folder with mode 0700 when missing, and checks that what stands there is a real folder (not
 * a link) owned by this user, taking back any group or other bits; the reason when it is not.
 */
Result<void> make_private_folder(const std::filesystem::path& folder);

/** Removes the file or link, never a folder: 0, or the errno. */
int remove_file(const std::filesystem::path& path);

/** Renames the entry, replacing what `to` names: 0, or the errno. */
int rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zorv::platform
