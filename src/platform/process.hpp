#pragma once
// Child processes: spawned from an options struct, owned by a move-only handle.
// The handle signals through a pidfd, so a pid reused after the child was reaped is never hit.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace zorv::platform {

enum class Stdio {
  Null,     // /dev/null
  Pipe,     // a pipe the parent reads (or, for stdin, writes)
  Inherit,  // the parent's own descriptor
  Fd,       // a descriptor the caller gives (dup'ed into place)
};

struct SpawnOptions {
  std::string program;                            // full path, or a bare name looked up on PATH
  std::vector<std::string> args;                  // arguments after argv[0]
  std::optional<std::vector<std::string>> env{};  // whole "KEY=VALUE" environment; none inherits
  std::optional<std::filesystem::path> cwd{};
  Stdio stdin_mode = Stdio::Null;
  Stdio stdout_mode = Stdio::Pipe;
  Stdio stderr_mode = Stdio::Pipe;
  int stdout_fd = -1;              // with Stdio::Fd
  int stderr_fd = -1;              // with Stdio::Fd
  bool own_process_group = false;  // the child leads a new process group
  bool die_with_parent = false;    // SIGKILL when the spawning thread's process goes
  // The child writes its pid here (4 bytes) just before exec, so whoever reads it knows the child (its
  // process group) before the program can do anything; and its negative when the exec failed.
  int announce_fd = -1;
};

struct ExitStatus {
  bool exited = false;  // ended through exit(); else killed by `signal`
  int code = 0;
  int signal = 0;
  /** The exit code a shell would report: the code, or 128 + the signal number. */
  int shell_code() const { return exited ? code : 128 + signal; }
};

class Child {
 public:
  static Result<Child> spawn(const SpawnOptions& options);

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  /** Closes the descriptors; the child itself runs on (it is not killed or waited for). */
  ~Child();

  pid_t pid() const { return pid_; }
  /** The pipe ends of Stdio::Pipe streams; the caller takes ownership (the handle forgets them). */
  int take_stdin();
  int take_stdout();
  int take_stderr();

  /** The exit status when the child has ended, else none (the child is not reaped yet). */
  std::optional<ExitStatus> try_wait();
  /**
   * Waits for the child to end without reaping it, so its pid stays its own until `wait`; the
   * system's text when the wait fails.
   */
  Result<void> wait_until_ended() const;
  /** Waits for the child to end and reaps it. */
  ExitStatus wait();
  /** SIGKILL to the child itself; false when it is already gone. */
  bool kill();
  /** SIGKILL to the child's whole process group (needs own_process_group); also kills the child. */
  bool kill_group();
  /** Any signal to the child itself, through the pidfd. */
  bool signal(int signo);
  bool own_group() const { return own_group_; }

 private:
  Child() = default;
  void close_all();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  bool own_group_ = false;
  std::optional<ExitStatus> status_;
  bool reaped_ = false;
};

/** The user this program runs as (its effective id). */
unsigned current_user_id();

/** True when a process of that id runs (this one included), whoever it belongs to. */
bool process_exists(pid_t pid);

/** Resolves a bare program name on the given PATH value the way exec would; a path is kept. */
std::optional<std::string> find_program(const std::string& program, const std::string& path_value);

}  // namespace zorv::platform
