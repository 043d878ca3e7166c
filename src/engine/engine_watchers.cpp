#include "engine/engine_watchers.hpp"

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "core/files.hpp"
#include "core/text.hpp"
#include "platform/file_system.hpp"
#include "platform/port_probe.hpp"
#include "platform/retrying_io.hpp"
#include "shell/app_state.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

constexpr int kPortWaitProbes = 450;
constexpr auto kPortWaitPause = std::chrono::seconds(2);

void wait_for_engine_port() {
  for (int i = 0; i < kPortWaitProbes; ++i) {
    if (engine_port_open()) break;
    std::this_thread::sleep_for(kPortWaitPause);
  }
  ENGINE_STARTING.store(false);
}

// One append per line: lines of the two streams (and of an older engine) never mix.
void append_line(const fs::path& log, const std::string& line) {
  const auto file = platform::open_file(log, platform::OpenFor::Appending, 0600);
  if (!file) return;  // the line is lost; reading goes on so the engine never blocks
  (void)platform::write_all(file.get(), line);
}

void pipe_engine_output_to_log(const fs::path& log, int stream) {
  const platform::UniqueFd owned(stream);
  char buffer[8192];
  std::string line;
  const auto flush_line = [&] {
    if (!is_valid_utf8(line)) return false;  // the log stays strict UTF-8: this stream ends here
    append_line(log, line);
    line.clear();
    return true;
  };
  for (;;) {
    const ssize_t n = platform::read_some(stream, buffer, sizeof buffer);
    if (n <= 0) {
      if (n == 0 && !line.empty()) flush_line();  // a last line without a line break
      break;
    }
    bool ok = true;
    for (ssize_t i = 0; i < n && ok; ++i) {
      line += buffer[i];
      if (buffer[i] == '\n') ok = flush_line();
    }
    if (!ok) break;
  }
}

uint64_t start_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return since.count() < 0 ? 0 : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

}  // namespace

bool engine_port_open() { return platform::loopback_port_open(ENGINE_PORT); }

std::optional<fs::path> engine_log_path() {
  auto logs = logs_dir();
  if (!logs) return std::nullopt;
  return *logs / "engine.log";
}

void spawn_engine_port_wait() { std::thread(wait_for_engine_port).detach(); }

void spawn_engine_output_pipes(platform::Child& child) {
  const auto log = engine_log_path();
  if (!log) return;
  (void)write_file_bytes(
      *log, "== engine start " + std::to_string(start_seconds()) + " ==\n");  // a failure only loses the line
  for (const int stream : {child.take_stdout(), child.take_stderr()})
    if (stream >= 0) std::thread(pipe_engine_output_to_log, *log, stream).detach();
}

}  // namespace zorv
