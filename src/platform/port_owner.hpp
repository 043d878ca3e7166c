#pragma once
// Which process listens on a loopback port, and who that process is: the Linux answers to
// netstat's owner column and to asking for a process's executable.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zorv::platform {

/** The process holding a socket that listens on 127.0.0.1:port itself (IPv4), found through
 *  /proc/net/tcp and the socket links under /proc/<pid>/fd; none when there is none or it is hidden. */
std::optional<uint32_t> find_loopback_listener_pid(int port);

/** /proc/<pid>/exe and /proc/<pid>/cwd resolved; none when the process is gone or not ours to see. */
std::optional<std::filesystem::path> process_executable(uint32_t pid);
std::optional<std::filesystem::path> process_working_dir(uint32_t pid);

/** SIGKILL to the process and every process below it (children first found, then the root). */
void kill_process_tree(uint32_t pid);

}  // namespace zorv::platform
