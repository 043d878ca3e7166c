/*
 * Claims the data folder for one studio by trying two locks, a file inside the folder and one in
 * the session's runtime folder. Either lock held by another process refuses the claim, and either
 * one gained is enough to grant it. The descriptors gained move into a process-wide holder, which
 * the later query consults before it probes the same two files. When neither can be held, a folder
 * that cannot be written is reported as unlockable, and a writable one as a failure.
 */
#include "shell/data_folder_lock.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "core/env.hpp"
#include "core/text.hpp"
#include "platform/file_lock.hpp"
#include "platform/file_system.hpp"
#include "platform/os_failure.hpp"
#include "shell/data_folder_state.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockName = "studio.lock";

// Kept open until the process ends: closing them would let the folder go.
struct HeldLocks {
  platform::UniqueFd in_folder;
  platform::UniqueFd in_runtime;
};

// Allocated once and never deleted, so no destructor closes the descriptors while the process is
// still shutting down.
HeldLocks& held_locks() {
  static auto* held = new HeldLocks();
  return *held;
}

// The user's own lock for the folder, in the session's runtime folder (made private when `make`):
// the same folder reached by another path, or another name for it, has the same one.
std::optional<fs::path> runtime_lock(const fs::path& data, bool make) {
  // Without an absolute runtime path there is no second lock, and the one in the folder decides
  // alone.
  const auto runtime = env_text("XDG_RUNTIME_DIR");
  if (!runtime || !fs::path(*runtime).is_absolute()) return std::nullopt;
  struct stat st {};
  if (::stat(data.c_str(), &st) != 0) return std::nullopt;
  const fs::path folder = fs::path(*runtime) / "Tolvane";
  if (make && !platform::make_private_folder(folder)) return std::nullopt;
  // The name comes from device and inode in hex, so it does not depend on the path used: device
  // 2049 and inode 255 give "data-folder-801-ff.lock". Two full 64-bit numbers make 50 characters,
  // which fit with the terminator.
  char name[64];
  std::snprintf(name, sizeof name, "data-folder-%llx-%llx.lock", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return folder / name;
}

enum class Lock { Held, HeldElsewhere, CannotHold };

// The default is CannotHold with no descriptor, which is what a lock that was never tried counts
// as in claim_data_folder.
struct Attempt {
  Lock lock = Lock::CannotHold;
  platform::UniqueFd fd;
  int error = 0;  // why it cannot be held
};

Attempt try_lock(const fs::path& file) {
  auto fd = platform::open_lock_file(file, true);
  if (!fd) return {Lock::CannotHold, {}, errno};
  const int e = platform::try_lock_file(fd.get());
  if (e == 0) return {Lock::Held, std::move(fd), 0};
  // Only EWOULDBLOCK means that somebody else has the lock. Other errors mean that locking itself
  // failed here, and the number is kept for the message.
  return {e == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::CannotHold, {}, e};
}

// A lock file that cannot be opened answers false, the same as one that nobody holds.
bool held_elsewhere(const fs::path& file) {
  const auto fd = platform::open_lock_file(file, false);
  return fd && platform::locked_elsewhere(fd.get());
}

// The lock file that cannot be held, why, and what the user can do about it.
Failure cannot_lock(const fs::path& data, const fs::path& lock, int error) {
  const std::string shown = shown_text(path_text(lock));
  const std::string instead = ", and this session has no runtime folder (XDG_RUNTIME_DIR) to hold a lock instead";
  const std::string remove_it = ": remove it and start Tolvane again.";
  switch (error) {
    case ELOOP:
      return fail(FailureKind::unsupported, lock.native(),
                  "Tolvane cannot lock its data folder: " + shown + " is a symbolic link" + instead + remove_it);
    case EINVAL:
      return fail(FailureKind::unsupported, lock.native(),
                  "Tolvane cannot lock its data folder: " + shown + " is not a regular file" + instead + remove_it);
    case EACCES:
    case EPERM:
      return fail(FailureKind::permission, lock.native(),
                  "Tolvane cannot lock its data folder: this user may not open " + shown + instead + remove_it);
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
      return fail(FailureKind::unsupported, lock.native(),
                  "Tolvane cannot lock its data folder: the disk that holds " + shown_text(path_text(data)) +
                      " does not take locks" + instead +
                      ". Start Tolvane in a desktop session, or keep its data folder on another disk.");
    // Errors without a sentence of their own take their kind and closing words from the general
    // system failure.
    default: {
      const Failure why = platform::os_failure(error, lock);
      return fail(why.kind, lock.native(),
                  "Tolvane cannot lock its data folder with " + shown + instead + ". " + why.text);
    }
  }
}

}  // namespace

Result<FolderClaim> claim_data_folder(const fs::path& data) {
  std::error_code ec;
  if (data.has_parent_path()) fs::create_directories(data.parent_path(), ec);
  // EEXIST is the ordinary case of a folder made by an earlier start. An error from making the
  // parents is not looked at, because it shows up here as a folder that cannot be made.
  if (const int e = platform::make_folder(data, 0700); e != 0 && e != EEXIST) return FolderClaim::Unlockable;
  const fs::path lock = data / kLockName;
  auto in_folder = try_lock(lock);
  if (in_folder.lock == Lock::HeldElsewhere) return FolderClaim::HeldElsewhere;
  Attempt in_runtime;
  if (const auto own = runtime_lock(data, true)) in_runtime = try_lock(*own);
  if (in_runtime.lock == Lock::HeldElsewhere) return FolderClaim::HeldElsewhere;
  // One lock is enough. The other may have no descriptor, and moving that in leaves its place
  // empty.
  if (in_folder.lock == Lock::Held || in_runtime.lock == Lock::Held) {
    held_locks().in_folder = std::move(in_folder.fd);
    held_locks().in_runtime = std::move(in_runtime.fd);
    return FolderClaim::Taken;
  }
  // Nothing is written to a folder that cannot be written, so no other studio can lose work to this one.
  if (folder_read_only(data)) return FolderClaim::Unlockable;
  // The folder's own lock error is the one reported, since the message names that file.
  return cannot_lock(data, lock, in_folder.error);
}

bool data_folder_held_elsewhere() {
  // Comes first so that the holder never probes its own lock files.
  if (held_locks().in_folder || held_locks().in_runtime) return false;
  const auto data = data_dir();
  if (!data) return false;
  if (held_elsewhere(*data / kLockName)) return true;
  const auto own = runtime_lock(*data, false);
  return own && held_elsewhere(*own);
}

}  // namespace zorv
