/*
 * Runs zorv-invoke as a child process and feeds it lines through a pipe. Both ways of ending it,
 * end and the destructor, go through finish, which closes the pipe and then waits.
 */
#include "support/invoke_process.hpp"

#include <unistd.h>

#include <stdexcept>

namespace zorv::test {
namespace {

platform::Child spawn_invoke() {
  platform::SpawnOptions o;
  o.program = std::string(ZORV_BINARY_DIR) + "/zorv-invoke";
  o.stdin_mode = platform::Stdio::Pipe;
  o.stdout_mode = platform::Stdio::Null;
  o.stderr_mode = platform::Stdio::Inherit;
  auto child = platform::Child::spawn(o);
  if (!child) throw std::runtime_error("zorv-invoke did not start: " + child.error());
  return std::move(*child);
}

}  // namespace

// Relies on `child_` being declared before `input_`: the pipe is taken from a child that already
// exists.
InvokeProcess::InvokeProcess() : child_(spawn_invoke()), input_(child_.take_stdin()) {}

InvokeProcess::~InvokeProcess() { finish(); }

void InvokeProcess::send(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("zorv-invoke did not take the line");
}

void InvokeProcess::end(int signo) {
  child_.signal(signo);
  finish();
}

void InvokeProcess::finish() {
  if (ended_) return;
  // Makes a second finish, such as the destructor's after end, do nothing.
  ended_ = true;
  ::close(input_);
  child_.wait();
}

}  // namespace zorv::test
