#pragma once
// The lock a program holds on a file of a folder to say the folder is its own, and the folder it
// makes to hold it. Failures answer the errno.
#include <filesystem>

#include "platform/file_system.hpp"

namespace zorv::platform {

/**
 * Opens the file a lock is held on, read and write where it can be, else read only, made 0600 when
 * missing if `make` says so: never through a link (ELOOP), never waiting for a writer (a FIFO), and
 * only a regular file (EINVAL for anything else). An empty handle, with errno set, when it cannot.
 */
UniqueFd open_lock_file(const std::filesystem::path& path, bool make);

/** Takes the open file's exclusive lock without waiting: 0, EWOULDBLOCK while another open file holds it, or the
 * errno. Held until the file is closed. */
int try_lock_file(int fd);

/** Whether another open file holds the exclusive lock (a shared one is taken and dropped to tell). */
bool locked_elsewhere(int fd);

/** Makes the folder with this mode (the umask applies): 0, or the errno (EEXIST when it is there). */
int make_folder(const std::filesystem::path& folder, unsigned mode);

}  // namespace zorv::platform
