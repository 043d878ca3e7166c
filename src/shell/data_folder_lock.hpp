#pragma once
// One studio per data folder: the studio holds a lock on a file in it for as long as it runs, so a
// second start (from another session, or with no session bus to find the first on) knows it is taken.
// Beside it the studio holds one of the user's own, in the session's runtime folder, named by the
// folder's identity: it stands in where the folder's own cannot be held (a disk without locks, a lock
// file that is a link, a FIFO or another user's), so a folder that can be written is never used unlocked.
// Other programs on the folder (zorv-invoke) never take the locks; they only ask whether one is held.
#include <filesystem>

#include "core/result.hpp"

namespace zorv {

enum class FolderClaim {
  Taken,          // this process holds the folder until it ends
  HeldElsewhere,  // another studio holds it
  Unlockable,     // a folder that cannot be made or written, and no lock on it: nothing will be written
};

/**
 * Makes the data folder when missing (private to its user) and takes its locks for this process's life.
 * A failure: the folder can be written but neither lock can be held; its sentence names the lock file
 * and what to do.
 */
Result<FolderClaim> claim_data_folder(const std::filesystem::path& data);

/** Whether another process holds the data folder; never in the process that holds it. */
bool data_folder_held_elsewhere();

}  // namespace zorv
