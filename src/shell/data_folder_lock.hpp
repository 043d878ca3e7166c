#pragma once
// One studio per data folder: the studio holds a lock on a file in it for as long as it runs, so a
// second start (from another session, or with no session bus to find the first on) knows it is taken.
// Other programs on the folder (zorv-invoke) never take the lock; they only ask whether it is held.
#include <filesystem>

namespace zorv {

enum class FolderClaim {
  Taken,          // this process holds the folder until it ends
  HeldElsewhere,  // another studio holds it
  Unlockable,     // nothing can be made there (a read-only folder): nothing will be written either
};

/** Makes the data folder when missing (private to its user) and takes its lock for this process's life. */
FolderClaim claim_data_folder(const std::filesystem::path& data);

/** Whether another process holds the data folder; never in the process that holds it. */
bool data_folder_held_elsewhere();

}  // namespace zorv
