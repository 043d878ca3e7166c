/*
 * Finds out from /proc which process listens on a loopback port, answers questions about a
 * process, and can kill one with its descendants. A listener is traced in two steps: the kernel's
 * TCP table gives the socket's inode, then the descriptor links of the processes are searched for
 * that inode. Processes come and go during such a walk, and other users' descriptors may be
 * unreadable; both count as not found and not as errors.
 */
#include "platform/port_owner.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

// The whole name must be a number that fits: "1234" passes, while "self", "12a" and an overflowing
// number give nothing.
std::optional<uint32_t> pid_of_entry(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  uint32_t pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return pid;
}

template <class Fn>
void for_each_process(Fn&& fn) {
  std::error_code ec;
  // The error-code forms keep a failing walk from throwing; it just ends early, with the processes
  // seen so far.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec))
    if (auto pid = pid_of_entry(*it)) fn(*pid);
}

// Socket inodes of IPv4 listeners bound to 127.0.0.1:port.
std::vector<std::string> listener_inodes(int port) {
  std::vector<std::string> inodes;
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // header
  // The kernel prints the address as the raw 32-bit value in host order, the port in plain hex.
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
      continue;
    if (state != "0A") continue;  // TCP_LISTEN
    const size_t colon = local.find(':');
    if (colon == std::string::npos) continue;
    uint32_t addr = 0, lport = 0;
    if (std::from_chars(local.data(), local.data() + colon, addr, 16).ec != std::errc()) continue;
    if (std::from_chars(local.data() + colon + 1, local.data() + local.size(), lport, 16).ec != std::errc()) continue;
    if (addr == loopback && static_cast<int>(lport) == port && inode != "0") inodes.push_back(inode);
  }
  return inodes;
}

// Puts each inode in the form a socket's descriptor link has, so 5120 becomes "socket:[5120]" and
// plain text comparison is enough.
std::vector<std::string> socket_links(const std::vector<std::string>& inodes) {
  std::vector<std::string> links;
  for (const auto& inode : inodes) links.push_back("socket:[" + inode + "]");
  return links;
}

// Removes from `links` those the process holds; true when it held any.
bool take_held_sockets(uint32_t pid, std::vector<std::string>& links) {
  bool held = false;
  std::error_code ec;
  const fs::path fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  // Stops once nothing is left to look for. A process whose descriptors may not be listed counts
  // as holding none.
  for (fs::directory_iterator it(fd_dir, ec), end; !ec && it != end && !links.empty(); it.increment(ec)) {
    std::error_code lec;
    const auto target = fs::read_symlink(it->path(), lec).string();
    // The descriptor may have been closed since it was listed.
    if (lec) continue;
    const auto before = links.size();
    std::erase(links, target);
    held = held || links.size() != before;
  }
  return held;
}

// Searches with a copy, so the caller's list stays whole for the next process.
bool holds_socket(uint32_t pid, const std::vector<std::string>& links) {
  auto left = links;
  return take_held_sockets(pid, left);
}

std::optional<fs::path> proc_link(uint32_t pid, const char* name) {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/" + std::to_string(pid) + "/" + name, ec);
  if (ec) return std::nullopt;
  return p;
}

struct Lineage {
  uint32_t parent = 0;
  uint32_t group = 0;
};

std::optional<Lineage> lineage(uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  // In "42 (a) b) S 1 40" the text after the last parenthesis is " S 1 40", which gives parent 1
  // and group 40.
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The command name is in parentheses and may hold anything, so read after its last ")".
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  Lineage l;
  if (!(rest >> state >> l.parent >> l.group)) return std::nullopt;
  return l;
}

std::optional<uint32_t> parent_pid(uint32_t pid) {
  const auto l = lineage(pid);
  if (!l) return std::nullopt;
  return l->parent;
}

}  // namespace

// The first process found to hold one of the sockets; a forked child sharing it could equally be
// the one. Empty both when nobody listens and when the holder's descriptors cannot be read.
std::optional<uint32_t> find_loopback_listener_pid(int port) {
  const auto inodes = listener_inodes(port);
  if (inodes.empty()) return std::nullopt;
  const auto links = socket_links(inodes);
  std::optional<uint32_t> owner;
  for_each_process([&](uint32_t pid) {
    if (!owner && holds_socket(pid, links)) owner = pid;
  });
  return owner;
}

// True only if every listener on the port is held within the leader's group. With two listening
// sockets, one of them held only by an outsider, a link is left over and the answer is false.
bool loopback_listener_in_group(int port, pid_t leader) {
  auto links = socket_links(listener_inodes(port));
  if (links.empty() || leader <= 0) return false;
  const auto group = static_cast<uint32_t>(leader);
  // The leader is tried first because finding everything there saves the walk through all
  // processes.
  take_held_sockets(group, links);
  if (links.empty()) return true;
  // An engine may listen from a process of its own (a wrapper's child): look through its group.
  for_each_process([&](uint32_t pid) {
    if (links.empty() || pid == group) return;
    if (const auto l = lineage(pid); l && l->group == group) take_held_sockets(pid, links);
  });
  return links.empty();
}

// Read from the owner of the process's /proc folder, which is normally its effective user.
std::optional<uid_t> process_user(uint32_t pid) {
  struct stat st {};
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

// Empty for a process that is gone, and also for kernel threads, which have no command line.
std::vector<std::string> process_arguments(uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> args;
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    const size_t stop = end == std::string::npos ? all.size() : end;
    args.emplace_back(all, start, stop - start);
    // Steps over the terminator. "ab\0\0c\0" gives "ab", an empty argument and "c"; the last
    // terminator brings start to the size and adds nothing more.
    start = stop + 1;
  }
  return args;
}

// Once the program file has been deleted or replaced, the kernel adds " (deleted)" to this path.
std::optional<fs::path> process_executable(uint32_t pid) { return proc_link(pid, "exe"); }
std::optional<fs::path> process_working_dir(uint32_t pid) { return proc_link(pid, "cwd"); }

// Works from one snapshot of parent links, so a child started after it is not included, nor is one
// whose parent has already ended and which was handed to another.
void kill_process_tree(uint32_t root) {
  std::multimap<uint32_t, uint32_t> children;
  for_each_process([&](uint32_t pid) {
    if (auto ppid = parent_pid(pid)) children.emplace(*ppid, pid);
  });
  std::vector<uint32_t> tree{root};
  // The list grows while it is walked, hence the index and not an iterator. If 10 has children 11
  // and 12, and 11 has child 13, it becomes 10, 11, 12, 13.
  for (size_t i = 0; i < tree.size(); ++i) {
    auto [from, to] = children.equal_range(tree[i]);
    for (auto it = from; it != to; ++it) tree.push_back(it->second);
  }
  // Hold every member through a pidfd first, so a pid that is reused meanwhile is never hit.
  std::vector<int> handles;
  for (uint32_t pid : tree) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    // A process that has already ended and been reaped gives no handle and is left out.
    if (fd >= 0) handles.push_back(fd);
  }
  for (int fd : handles) {
    ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
    ::close(fd);
  }
}

}  // namespace zorv::platform
