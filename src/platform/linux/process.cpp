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
#include "platform/os_failure.hpp"
#include "platform/retrying_io.hpp"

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
  if (::pipe2(fds, O_CLOEXEC) != 0) return os_failure(errno);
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

// The PATH a bare program name is looked up on: the child's own when the caller gives the child an
// environment.
std::string child_path_value(const SpawnOptions& o) {
  std::optional<std::string> path_value;
  if (o.env)
    for (const auto& kv : *o.env)
      if (kv.rfind("PATH=", 0) == 0) path_value = kv.substr(5);
  if (path_value) return *path_value;
  const char* p = std::getenv("PATH");
  return p ? p : "/usr/local/bin:/usr/bin:/bin";
}

// argv and envp as exec takes them, pointing into the strings held here (so never copied or moved).
struct ExecStrings {
  explicit ExecStrings(const SpawnOptions& o) : argv_store{o.program} {
    argv_store.insert(argv_store.end(), o.args.begin(), o.args.end());
    for (auto& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!o.env) return;
    own_environment = true;
    env_store = *o.env;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  ExecStrings(const ExecStrings&) = delete;
  ExecStrings& operator=(const ExecStrings&) = delete;
  char* const* environment() const { return own_environment ? envp.data() : environ; }

  std::vector<std::string> argv_store, env_store;
  std::vector<char*> argv, envp;
  bool own_environment = false;  // else the child inherits the program's environment
};

// The child's ends of its three streams: what it gets as 0, 1 and 2. The parent closes the ones it
// opened once the child has them.
class ChildStreams {
 public:
  ChildStreams() = default;
  ChildStreams(const ChildStreams&) = delete;
  ChildStreams& operator=(const ChildStreams&) = delete;
  ~ChildStreams() { close(); }

  /** Makes each stream as its mode says; a pipe's other end goes to the parent's end given. */
  Result<void> open(const SpawnOptions& o, int& parent_in, int& parent_out, int& parent_err) {
    if (auto r = open_one(o.stdin_mode, -1, 0, true, parent_in, in); !r) return r;
    if (auto r = open_one(o.stdout_mode, o.stdout_fd, 1, false, parent_out, out); !r) return r;
    return open_one(o.stderr_mode, o.stderr_fd, 2, false, parent_err, err);
  }

  void close() {
    for (int fd : opened_) ::close(fd);
    opened_.clear();
    if (null_fd_ >= 0) ::close(null_fd_);
    null_fd_ = -1;
  }

  int in = -1, out = -1, err = -1;

 private:
  Result<void> open_one(Stdio mode, int given, int target, bool is_input, int& parent_end, int& child_end) {
    switch (mode) {
      case Stdio::Inherit:
        child_end = target;
        return {};
      case Stdio::Fd:
        child_end = given;
        return {};
      case Stdio::Null:
        if (null_fd_ < 0) null_fd_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null_fd_ < 0) return os_failure(errno, "/dev/null");
        child_end = null_fd_;
        return {};
      case Stdio::Pipe: {
        auto p = make_pipe();
        if (!p) return p.failure();
        parent_end = is_input ? p->write : p->read;
        child_end = is_input ? p->read : p->write;
        opened_.push_back(child_end);
        return {};
      }
    }
    return {};
  }

  int null_fd_ = -1;
  std::vector<int> opened_;
};

// Starts the child, which runs `program` or reports on `report_fd` why it could not; the pid, or the
// system's text when no child was made.
Result<pid_t> vfork_exec(const SpawnOptions& o, const char* program, const ExecStrings& strings,
                         const ChildStreams& streams, int report_fd) {
  const pid_t parent = ::getpid();
  char* const* argv = strings.argv.data();
  char* const* envp = strings.environment();
  const int in = streams.in, out = streams.out, err = streams.err;
  // vfork, not fork: a copy of this program's page tables (a web view and its threads, hundreds of
  // megabytes) would hold every thread of it for milliseconds, and each of their writes after it.
  // Blocked signals keep the parent's handlers from running in the child before it resets them.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  // posix_spawn does the same but cannot ask for the parent-death signal.
  const pid_t pid = ::vfork();  // NOLINT(clang-analyzer-security.insecureAPI.vfork)
  // The child makes only async-signal-safe calls, then execs; it never returns here.
  if (pid == 0)  // NOLINTNEXTLINE(clang-analyzer-unix.Vfork)
    exec_child(o, program, argv, envp, in, out, err, report_fd, parent);
  const int spawn_errno = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return os_failure(spawn_errno, program);
  return pid;
}

// Reads the child's report (its end closes unread when the exec succeeded), then closes it; a
// child whose exec failed is reaped and its reason answered.
Result<void> await_exec(int report_read, pid_t pid, const std::string& program) {
  int child_errno = 0;
  const ssize_t n = read_some(report_read, &child_errno, sizeof child_errno);
  ::close(report_read);
  if (n <= 0) return {};
  ::waitpid(pid, nullptr, 0);
  return os_failure(child_errno, program);
}

}  // namespace

unsigned current_user_id() { return ::geteuid(); }

bool process_exists(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

std::optional<std::string> find_program(const std::string& program, const std::string& path_value) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) return program;
  size_t start = 0;
  for (;;) {
    const size_t colon = path_value.find(':', start);
    const std::string element =
        path_value.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::string dir = element.empty() ? "." : element;  // as exec treats an empty element
    const std::string candidate = dir + "/" + program;
    if (executable_file(candidate)) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::nullopt;
}

Result<Child> Child::spawn(const SpawnOptions& o) {
  const auto program = find_program(o.program, child_path_value(o));
  if (!program) return os_failure(ENOENT, o.program);
  const ExecStrings strings(o);
  Child child;  // on a failure its destructor closes the parent's ends taken so far
  ChildStreams streams;
  if (auto opened = streams.open(o, child.stdin_, child.stdout_, child.stderr_); !opened) return opened.failure();
  auto report = make_pipe();
  if (!report) return report.failure();
  const auto pid = vfork_exec(o, program->c_str(), strings, streams, report->write);
  streams.close();
  ::close(report->write);
  if (!pid) {
    ::close(report->read);
    return pid.failure();
  }
  child.pid_ = *pid;
  child.own_group_ = o.own_process_group;
  if (o.own_process_group) ::setpgid(*pid, *pid);  // also from this side, so the group exists on return
  if (auto ran = await_exec(report->read, *pid, *program); !ran) {
    child.pid_ = -1;
    return ran.failure();
  }
  child.pidfd_ = pidfd_open(*pid);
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
  if (r != 0) return os_failure(errno);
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
