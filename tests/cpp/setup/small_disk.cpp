#include "small_disk.hpp"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace zorv::test {

SmallDisk::SmallDisk(std::filesystem::path folder, uint64_t bytes) : folder_(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::string options = "size=" + std::to_string(bytes);
  // The namespace keeps the mount to this process: nothing is left mounted if the test dies.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0)
    unavailable_ = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
}

SmallDisk::~SmallDisk() {
  if (!unavailable_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace zorv::test
