/*
 * Runs a tool to its end, gathering its output and exit status in one ToolRun, from which the
 * failure text is built, cut by whole characters rather than bytes.
 */
#include "media/tool_run.hpp"

#include <csignal>

#include "core/text.hpp"
#include "platform/child_pipes.hpp"
#include "platform/engine_groups.hpp"

namespace zorv {
namespace {

// A byte inside a UTF-8 sequence, never the start of a character.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string tool_failure_text(const ToolRun& run, const std::string& tool, const std::string& said, size_t count) {
  if (!trim(run.err).empty()) return said + first_chars(run.err, count);
  std::string how;
  // Asked first, since a run killed at its limit would otherwise be reported by its signal.
  if (run.timed_out)
    how = "it ran too long";
  else if (!run.status.exited)
    how = run.status.signal == SIGKILL ? "killed" : "signal " + std::to_string(run.status.signal);
  else
    how = "exit status " + std::to_string(run.status.code);
  return tool + " stopped before it finished (" + how + ")";
}

Result<ToolRun> run_tool(const std::string& program, const std::vector<std::string>& args,
                         std::optional<std::chrono::milliseconds> limit) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = args;
  auto child = platform::spawn_tied(options);
  if (!child) return child.failure();
  ToolRun run;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (limit) deadline = std::chrono::steady_clock::now() + *limit;
  // Both pipes are drained before the wait: a tool blocked on a full pipe would never exit.
  run.timed_out = platform::read_child_pipes(*child, &run.out, &run.err, deadline).timed_out;
  run.status = platform::wait_tied(*child);
  // A tool that failed is still a result here, so callers check succeeded().
  return run;
}

std::string first_chars(const std::string& bytes, size_t count) {
  const std::string text = utf8_lossy(bytes);
  size_t end = 0;
  // For "aé" and a count of 2, end goes to 1, then over both bytes of "é" to 3.
  for (size_t chars = 0; end < text.size() && chars < count; ++chars) {
    ++end;
    while (end < text.size() && is_continuation(text[end])) ++end;
  }
  return text.substr(0, end);
}

std::string last_chars(const std::string& text, size_t count) {
  size_t start = text.size();
  // Steps back to each character's first byte: "aé" with a count of 1 moves start from 3 to 1.
  for (size_t chars = 0; start > 0 && chars < count; ++chars) {
    --start;
    while (start > 0 && is_continuation(text[start])) --start;
  }
  return text.substr(start);
}

}  // namespace zorv
