#include "platform/process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/text.hpp"

extern char** environ;

namespace zorv::platform {
namespace {

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int pidfd_send_signal(int pidfd, int sig) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

bool executable_file(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct PipePair {
  int read = -1, write = -1;
};

Result<PipePair> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  return PipePair{fds[0], fds[1]};
}

ExitStatus decode_status(int status) {
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.exited = true;
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

void announce(int fd, int32_t message) {
  if (fd < 0) return;
  while (::write(fd, &message, sizeof message) < 0 && errno == EINTR) {
  }
}

// Only async-signal-safe calls between vfork and exec: everything is prepared beforehand. The child
// shares the parent's memory until it execs: it writes only its own frame (never inlined into the
// parent's) and errno.
[[noreturn, gnu::noinline]] void exec_child(const SpawnOptions& o, const char* program, char* const* argv,
                                            char* const* envp, int in_fd, int out_fd, int err_fd, int report_fd,
                                            pid_t parent) {
  const auto die = [&](int err) {
    (void)!::write(report_fd, &err, sizeof err);
    ::_exit(127);
  };
  if (o.die_with_parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) die(errno);
    if (::getppid() != parent) ::_exit(127);  // the parent is already gone
  }
  if (o.own_process_group && ::setpgid(0, 0) != 0) die(errno);
  // Default signal handling for the child, whatever the parent set.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int targets[3] = {0, 1, 2};
  const int sources[3] = {in_fd, out_fd, err_fd};
  for (int i = 0; i < 3; ++i) {
    if (sources[i] < 0) continue;
    if (sources[i] == targets[i]) {
      const int flags = ::fcntl(targets[i], F_GETFD);
      if (flags >= 0) ::fcntl(targets[i], F_SETFD, flags & ~FD_CLOEXEC);
    } else if (::dup2(sources[i], targets[i]) < 0) {
      die(errno);
    }
  }
  // Nothing of the parent's leaks into the child, whoever opened it without O_CLOEXEC.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  if (o.cwd && ::chdir(o.cwd->c_str()) != 0) die(errno);
  // Whoever reads the announcements knows the child (and the group it leads) before its program runs.
  const int32_t self = static_cast<int32_t>(::getpid());
  announce(o.announce_fd, self);
  ::execve(program, argv, envp);
  const int err = errno;
  announce(o.announce_fd, -self);  // it never ran: forget it
  die(err);
  ::_exit(127);
}

}  // namespace

std::optional<std::string> find_program(const std::string& program, const std::string& path_value) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) return program;
  size_t start = 0;
  for (;;) {
    const size_t colon = path_value.find(':', start);
    std::string dir = path_value.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";  // an empty element means the current folder, as exec treats it
    const std::string candidate = dir + "/" + program;
    if (executable_file(candidate)) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::nullopt;
}

Result<Child> Child::spawn(const SpawnOptions& o) {
  // PATH lookup uses the child's own PATH when the caller gives the child an environment.
  std::string path_value;
  bool have_path = false;
  if (o.env) {
    for (const auto& kv : *o.env)
      if (kv.rfind("PATH=", 0) == 0) path_value = kv.substr(5), have_path = true;
  }
  if (!have_path) {
    const char* p = std::getenv("PATH");
    path_value = p ? p : "/usr/local/bin:/usr/bin:/bin";
  }
  const auto program = find_program(o.program, path_value);
  if (!program) return fail(os_error_text(ENOENT));

  std::vector<std::string> argv_store;
  argv_store.push_back(o.program);
  argv_store.insert(argv_store.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_store;
  std::vector<char*> envp;
  if (o.env) {
    env_store = *o.env;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
  }

  Child child;
  int in_fd = -1, out_fd = -1, err_fd = -1;
  int null_fd = -1;
  std::vector<int> child_ends;
  const auto cleanup = [&] {
    for (int fd : child_ends) ::close(fd);
    if (null_fd >= 0) ::close(null_fd);
  };
  const auto stream = [&](Stdio mode, int given, int target, bool is_input, int& parent_end,
                          int& child_end) -> Result<void> {
    switch (mode) {
      case Stdio::Inherit:
        child_end = target;
        return {};
      case Stdio::Fd:
        child_end = given;
        return {};
      case Stdio::Null:
        if (null_fd < 0) null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null_fd < 0) return fail(os_error_text(errno));
        child_end = null_fd;
        return {};
      case Stdio::Pipe: {
        auto p = make_pipe();
        if (!p) return p.failure();
        parent_end = is_input ? p->write : p->read;
        child_end = is_input ? p->read : p->write;
        child_ends.push_back(child_end);
        return {};
      }
    }
    return {};
  };
  for (auto r : {stream(o.stdin_mode, -1, 0, true, child.stdin_, in_fd),
                 stream(o.stdout_mode, o.stdout_fd, 1, false, child.stdout_, out_fd),
                 stream(o.stderr_mode, o.stderr_fd, 2, false, child.stderr_, err_fd)}) {
    if (!r) {
      cleanup();
      return r.failure();
    }
  }
  auto report = make_pipe();
  if (!report) {
    cleanup();
    return report.failure();
  }
  const pid_t parent = ::getpid();
  const char* path = program->c_str();
  char* const* child_argv = argv.data();
  char* const* child_envp = o.env ? envp.data() : environ;
  // vfork, not fork: a copy of this program's page tables (a web view and its threads, hundreds of
  // megabytes) would hold every thread of it for milliseconds, and each of their writes after it.
  // Blocked signals keep the parent's handlers from running in the child before it resets them.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  // posix_spawn does the same but cannot ask for the parent-death signal.
  const pid_t pid = ::vfork();  // NOLINT(clang-analyzer-security.insecureAPI.vfork)
  // The child makes only async-signal-safe calls, then execs.
  if (pid == 0)  // NOLINTNEXTLINE(clang-analyzer-unix.Vfork)
    exec_child(o, path, child_argv, child_envp, in_fd, out_fd, err_fd, report->write, parent);
  const int spawn_errno = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    cleanup();
    ::close(report->read);
    ::close(report->write);
    return fail(os_error_text(spawn_errno));
  }

  cleanup();
  ::close(report->write);
  child.pid_ = pid;
  child.own_group_ = o.own_process_group;
  if (o.own_process_group) ::setpgid(pid, pid);  // also from this side, so the group exists on return
  int child_errno = 0;
  ssize_t n;
  do n = ::read(report->read, &child_errno, sizeof child_errno);
  while (n < 0 && errno == EINTR);
  ::close(report->read);
  if (n > 0) {
    ::waitpid(pid, nullptr, 0);
    child.pid_ = -1;
    return fail(os_error_text(child_errno));
  }
  child.pidfd_ = pidfd_open(pid);
  if (child.pidfd_ >= 0) ::fcntl(child.pidfd_, F_SETFD, FD_CLOEXEC);
  return child;
}

Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    close_all();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    stdin_ = std::exchange(other.stdin_, -1);
    stdout_ = std::exchange(other.stdout_, -1);
    stderr_ = std::exchange(other.stderr_, -1);
    own_group_ = other.own_group_;
    status_ = other.status_;
    reaped_ = other.reaped_;
  }
  return *this;
}

Child::~Child() {
  // Reap a child that has already ended so it leaves no zombie; a running one is released as it is.
  if (pid_ >= 0 && !reaped_ && try_wait()) ::waitpid(pid_, nullptr, WNOHANG);
  close_all();
}

void Child::close_all() {
  close_fd(pidfd_);
  close_fd(stdin_);
  close_fd(stdout_);
  close_fd(stderr_);
}

int Child::take_stdin() { return std::exchange(stdin_, -1); }
int Child::take_stdout() { return std::exchange(stdout_, -1); }
int Child::take_stderr() { return std::exchange(stderr_, -1); }

std::optional<ExitStatus> Child::try_wait() {
  if (status_ || pid_ < 0) return status_;
  // Peek without reaping: an unreaped child keeps its pid (and group id) from being reused,
  // so the group can still be signalled safely after the leader has exited.
  siginfo_t info{};
  int r;
  do r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  while (r < 0 && errno == EINTR);
  if (r == 0 && info.si_pid == pid_) {
    ExitStatus s;
    if (info.si_code == CLD_EXITED) {
      s.exited = true;
      s.code = info.si_status;
    } else {
      s.signal = info.si_status;
    }
    status_ = s;
  }
  return status_;
}

Result<void> Child::wait_until_ended() const {
  if (status_ || reaped_ || pid_ < 0) return {};
  siginfo_t info{};
  int r;
  do r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  while (r < 0 && errno == EINTR);
  if (r != 0) return fail(os_error_text(errno));
  return {};
}

ExitStatus Child::wait() {
  if (!reaped_ && pid_ >= 0) {
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r == pid_) {
      if (!status_) status_ = decode_status(status);
      reaped_ = true;
    }
  }
  return status_.value_or(ExitStatus{});
}

bool Child::signal(int signo) {
  if (status_ || pid_ < 0) return false;
  if (pidfd_ >= 0) return pidfd_send_signal(pidfd_, signo) == 0;
  return ::kill(pid_, signo) == 0;
}

bool Child::kill() { return signal(SIGKILL); }

bool Child::kill_group() {
  if (!own_group_) return kill();
  // Safe while the leader is unreaped: its pid, which is the group id, cannot belong to anyone else.
  if (reaped_ || pid_ < 0) return false;
  return ::kill(-pid_, SIGKILL) == 0;
}

}  // namespace zorv::platform
