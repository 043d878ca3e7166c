#pragma once
// Runs an outside tool (ffmpeg, ffprobe) to its end with an empty standard input, collecting both
// of its output streams.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/process.hpp"

namespace zorv {

struct ToolRun {
  platform::ExitStatus status;
  std::string out;         // raw bytes
  std::string err;         // raw bytes
  bool timed_out = false;  // ended by the time limit
  bool succeeded() const { return status.exited && status.code == 0; }
};

/**
 * The finished run, or the system's text when the program cannot be started. The tool ends with
 * the program (see spawn_tied); with a limit, it is killed when it runs longer.
 */
Result<ToolRun> run_tool(const std::string& program, const std::vector<std::string>& args,
                         std::optional<std::chrono::milliseconds> limit = std::nullopt);

/**
 * Why a failed run of `tool` failed, in one line: `said` and the first `count` characters of what it
 * wrote on its standard error; when it wrote nothing (killed, say), how it ended, as in "ffmpeg
 * stopped before it finished (killed)".
 */
std::string tool_failure_text(const ToolRun& run, const std::string& tool, const std::string& said, size_t count);

/** The first `count` characters (not bytes) of the bytes read as UTF-8, invalid ones replaced. */
std::string first_chars(const std::string& bytes, size_t count);

/** The last `count` characters of a text. */
std::string last_chars(const std::string& text, size_t count);

}  // namespace zorv
