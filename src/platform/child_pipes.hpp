#pragma once
// Reading a child's standard output and standard error to their ends, both at once, so neither pipe
// can fill up and stall the child while the other is read.
#include <chrono>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace zorv::platform {

struct PipesRead {
  bool timed_out = false;    // the deadline passed, and the child's group was killed to end it
  bool read_failed = false;  // a wait or a read failed; what came before it is kept
};

/**
 * Takes the child's two Stdio::Pipe streams and reads each until it closes, appending to `out` and
 * `err` (a null sink drops that stream's bytes), then closes them. Does not wait for the child.
 */
PipesRead read_child_pipes(Child& child, std::string* out, std::string* err,
                           std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace zorv::platform
