/*
 * Runs a tiny trial encode and remembers the answer under the pair of program and encoder. The
 * lock is held throughout the encode, so callers asking at the same time wait and then read the
 * stored answer instead of starting a second one.
 */
#include "shell/encoder_probe.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "platform/engine_groups.hpp"
#include "platform/process.hpp"

namespace zorv {

bool encoder_runs(const std::string& ffmpeg, const std::string& encoder) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, bool> known;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(ffmpeg, encoder);
  if (auto it = known.find(key); it != known.end()) return it->second;

  platform::SpawnOptions o;
  o.program = ffmpeg;
  o.args = {"-hide_banner", "-loglevel", "error", "-f",    "lavfi", "-i",   "color=c=black:s=256x256:r=1:d=1",
            "-frames:v",    "1",         "-c:v",  encoder, "-f",    "null", "-"};
  o.stdout_mode = o.stderr_mode = platform::Stdio::Null;
  bool ok = false;
  if (auto child = platform::spawn_tied(o)) {
    const auto status = platform::wait_tied(*child);
    ok = status.exited && status.code == 0;
  }
  // Failures are kept too, including an ffmpeg that could not be started.
  known[key] = ok;
  return ok;
}

}  // namespace zorv
