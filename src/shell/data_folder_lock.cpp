#include "shell/data_folder_lock.hpp"

#include <cerrno>
#include <system_error>

#include "platform/file_lock.hpp"
#include "platform/file_system.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockName = "studio.lock";

// Kept open until the process ends: closing it would let the folder go.
platform::UniqueFd& held_lock() {
  static auto* fd = new platform::UniqueFd();
  return *fd;
}

}  // namespace

FolderClaim claim_data_folder(const fs::path& data) {
  std::error_code ec;
  if (data.has_parent_path()) fs::create_directories(data.parent_path(), ec);
  if (const int e = platform::make_folder(data, 0700); e != 0 && e != EEXIST) return FolderClaim::Unlockable;
  const fs::path lock = data / kLockName;
  auto fd = platform::open_file(lock, platform::OpenFor::Appending, 0600);
  // A folder that cannot be written may still hold the lock file of a studio that can lock it.
  if (!fd) fd = platform::open_file(lock, platform::OpenFor::ReadingNoWait);
  if (!fd) return FolderClaim::Unlockable;
  if (const int e = platform::try_lock_file(fd.get()); e != 0)
    return e == EWOULDBLOCK ? FolderClaim::HeldElsewhere : FolderClaim::Unlockable;
  held_lock() = std::move(fd);
  return FolderClaim::Taken;
}

bool data_folder_held_elsewhere() {
  if (held_lock()) return false;
  const auto data = data_dir();
  if (!data) return false;
  const auto fd = platform::open_file(*data / kLockName, platform::OpenFor::ReadingNoWait);
  return fd && platform::locked_elsewhere(fd.get());
}

}  // namespace zorv
