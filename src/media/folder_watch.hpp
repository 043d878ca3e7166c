#pragma once
// The folder a long write goes to, watched for its disk going away: a stick pulled out, or unmounted
// while a tool still writes to a file it opened there, which then lands nowhere the user can find.
#include <filesystem>
#include <optional>

#include "core/failure.hpp"

namespace zorv {

class FolderWatch {
 public:
  /** Notes which folder `folder` names now; one that is not there is never said to go away. */
  explicit FolderWatch(std::filesystem::path folder);

  /** Whether the path no longer leads to that folder (gone, or another disk mounted or bared there). */
  bool gone() const;

  /** "The disk that holds <folder> went away during <what>, so it was stopped." */
  Failure gone_failure(const std::string& what) const;

 private:
  struct Identity {
    unsigned long long device;
    unsigned long long inode;
  };
  std::filesystem::path folder_;
  std::optional<Identity> at_start_;
};

}  // namespace zorv
