#pragma once
// Which process listens on a loopback port, and who that process is: the Linux answers to
// netstat's owner column and to asking for a process's executable.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv::platform {

/** The process holding a socket that listens on 127.0.0.1:port itself (IPv4), found through
 *  /proc/net/tcp and the socket links under /proc/<pid>/fd; none when there is none or it is hidden. */
std::optional<uint32_t> find_loopback_listener_pid(int port);

/** True when a socket listens on 127.0.0.1:port and every such socket is held by the process `leader`
 *  or another member of the process group it leads. */
bool loopback_listener_in_group(int port, pid_t leader);

/** The user a process runs as; none when it is gone. */
std::optional<uid_t> process_user(uint32_t pid);

/** A process's command line (argv[0] first); empty when it is gone or not ours to see. */
std::vector<std::string> process_arguments(uint32_t pid);

/** /proc/<pid>/exe and /proc/<pid>/cwd resolved; none when the process is gone or not ours to see. */
std::optional<std::filesystem::path> process_executable(uint32_t pid);
std::optional<std::filesystem::path> process_working_dir(uint32_t pid);

/** SIGKILL to the process and every process below it (children first found, then the root). */
void kill_process_tree(uint32_t pid);

}  // namespace zorv::platform
