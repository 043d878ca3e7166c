#include "platform/engine_groups.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zorv::platform {
namespace {

#ifndef P_PIDFD
constexpr idtype_t P_PIDFD = static_cast<idtype_t>(3);
#endif

struct Group {
  pid_t id;
  int pidfd;  // the leader's
};

std::mutex groups_mutex;
std::vector<Group> groups;
int watchdog_fd = -1;  // write end; -1 until the watchdog runs (or when it could not start)

// The group id is safe to signal while its leader's pid is taken: running, or ended but unreaped.
bool leader_unreaped(const Group& g) {
  siginfo_t info{};
  int r;
  do r = ::waitid(P_PIDFD, static_cast<id_t>(g.pidfd), &info, WEXITED | WNOHANG | WNOWAIT);
  while (r < 0 && errno == EINTR);
  return r == 0;
}

// Messages to the watchdog: a group id to add, its negative to forget it, 0 to forget all.
void tell_watchdog(int32_t message) {
  if (watchdog_fd < 0) return;
  ssize_t n;
  do n = ::write(watchdog_fd, &message, sizeof message);
  while (n < 0 && errno == EINTR);
}

// Runs in the forked watchdog: only system calls, no allocation (the parent may have many threads).
[[noreturn]] void watchdog_main(int read_fd) {
  constexpr int kMax = 1024;
  static int32_t ids[kMax];
  int count = 0;
  for (;;) {
    int32_t m;
    const ssize_t n = ::read(read_fd, &m, sizeof m);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof m)) break;  // the program is gone
    if (m == 0) {
      count = 0;
    } else if (m > 0) {
      if (count < kMax) ids[count++] = m;
    } else {
      for (int i = 0; i < count; ++i)
        if (ids[i] == -m) ids[i--] = ids[--count];
    }
  }
  for (int i = 0; i < count; ++i) ::kill(-ids[i], SIGKILL);
  ::_exit(0);
}

void start_watchdog() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid == 0) {
    // Keep nothing of the program's open: held pipes would keep its readers from ever seeing EOF.
    if (::dup2(fds[0], 3) < 0) ::_exit(1);
    ::syscall(SYS_close_range, 4u, ~0u, 0u);
    const int null_fd = ::open("/dev/null", O_RDWR);
    for (int target = 0; null_fd >= 0 && target < 3; ++target) ::dup2(null_fd, target);
    ::setsid();  // out of the terminal's job control: only the pipe ends it
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    watchdog_main(3);
  }
  ::close(fds[0]);
  watchdog_fd = fds[1];
  // The watchdog is never waited for: it ends only after the program has.
}

}  // namespace

void start_engine_watchdog() {
  static std::once_flag once;
  std::call_once(once, start_watchdog);
}

Result<Child> spawn_tied(SpawnOptions options) {
  options.own_process_group = true;
  // Under the lock, so the clean-up at exit sees every group that has a running program.
  std::lock_guard lock(groups_mutex);
  start_engine_watchdog();
  options.announce_fd = watchdog_fd;  // the child tells the watchdog its group just before it execs
  auto child = Child::spawn(options);
  if (!child) return child;
  const pid_t leader = child->pid();
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, leader, 0));
  if (fd < 0) {
    tell_watchdog(-leader);  // unknown here, so nothing would ever tell it to forget the id
    return child;
  }
  // Forget groups whose leader has been reaped since: their id may already be someone else's.
  std::erase_if(groups, [](const Group& g) {
    if (leader_unreaped(g)) return false;
    tell_watchdog(-g.id);
    ::close(g.pidfd);
    return true;
  });
  groups.push_back({leader, fd});
  return child;
}

void forget_engine_group(const Child& child) {
  std::lock_guard lock(groups_mutex);
  std::erase_if(groups, [&](const Group& g) {
    if (g.id != child.pid()) return false;
    tell_watchdog(-g.id);
    ::close(g.pidfd);
    return true;
  });
}

ExitStatus wait_tied(Child& child) {
  (void)child.wait_until_ended();  // when this wait fails, the reaping one below still answers
  forget_engine_group(child);
  return child.wait();
}

void kill_engine_groups() {
  std::lock_guard lock(groups_mutex);
  for (const auto& g : groups)
    if (leader_unreaped(g)) ::kill(-g.id, SIGKILL);
  tell_watchdog(0);  // done here; the watchdog must not signal these ids once they are reaped
}

}  // namespace zorv::platform
