/*
 * Runs a tool to its end and turns its output into text, or cuts a text into trimmed lines. The
 * two functions share no state.
 */
#include "shell/run_capture.hpp"

#include "core/text.hpp"
#include "platform/child_pipes.hpp"
#include "platform/engine_groups.hpp"
#include "platform/process.hpp"

namespace zorv {

std::optional<std::string> run_capture(const std::string& program, const std::vector<std::string>& arguments) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = arguments;
  auto child = platform::spawn_tied(options);
  if (!child) return std::nullopt;
  // Standard error is read too (and dropped), so a tool that floods it cannot stall.
  std::string captured;
  const bool read_failed = platform::read_child_pipes(*child, &captured, nullptr).read_failed;
  // Waited for before the read result is looked at, so a failed read does not leave the child
  // behind.
  platform::wait_tied(*child);
  if (read_failed) return std::nullopt;
  return utf8_lossy(captured);
}

std::vector<std::string> nonempty_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The start may equal the size: for "a\n" the second turn begins at 2, skips the empty rest and
  // ends.
  while (start <= text.size()) {
    const size_t nl = text.find('\n', start);
    const auto line = trim(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (!line.empty()) lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace zorv
