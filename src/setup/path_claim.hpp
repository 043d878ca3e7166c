#pragma once
// Keeps two downloads in this process from writing one partial file at the same time: the second
// waits until the first has let the path go.
#include <filesystem>

namespace zorv {

class PathClaim {
 public:
  /** Blocks until no other claim holds this path (compared after making it absolute and normal). */
  explicit PathClaim(const std::filesystem::path& path);
  ~PathClaim();
  PathClaim(const PathClaim&) = delete;
  PathClaim& operator=(const PathClaim&) = delete;

 private:
  std::filesystem::path key_;
};

}  // namespace zorv
