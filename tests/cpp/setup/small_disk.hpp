#pragma once
// A small disk for a scope: a tmpfs mounted on a folder, in a mount namespace of this process's
// own, so a write there fails with "no space left" as on a full disk. Needs root (CI runs as root).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zorv::test {

class SmallDisk {
 public:
  /** Creates the folder and mounts a tmpfs of `bytes` on it. */
  SmallDisk(std::filesystem::path folder, uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  /** Why no disk could be mounted (a test skips then); none when it is mounted. */
  const std::optional<std::string>& unavailable() const { return unavailable_; }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> unavailable_;
};

}  // namespace zorv::test
