#include "media/editor_export.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/elastic_pool.hpp"
#include "core/text.hpp"
#include "media/filter_scripts.hpp"
#include "media/folder_watch.hpp"
#include "media/tool_run.hpp"
#include "platform/engine_groups.hpp"
#include "platform/file_system.hpp"
#include "platform/process.hpp"
#include "platform/retrying_io.hpp"
#include "shell/app_log.hpp"
#include "shell/locators.hpp"
#include "shell/run_capture.hpp"
#include "shell/unfinished_outputs.hpp"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgressKey = "out_time_us=";
constexpr size_t kLoggedErrorLines = 40;
constexpr size_t kShownErrorChars = 200;

// The running export's ffmpeg, owned by its worker; the cancel signals it only under the lock, and
// the worker takes it out under the lock before it reaps it, so a cancel never meets a reused pid.
struct ExportSlot {
  std::mutex mutex;
  platform::Child* child = nullptr;
  bool cancelled = false;  // the running child was killed by the cancel
};

ExportSlot& export_slot() {
  static ExportSlot slot;
  return slot;
}

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  if (fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal()) return true;
  return fs::equivalent(a, b, ec);
}

// The page names its inputs "file:<path>" so that no path is read as another protocol.
std::string_view without_file_protocol(std::string_view arg) {
  constexpr std::string_view kFileProtocol = "file:";
  if (arg.substr(0, kFileProtocol.size()) == kFileProtocol) arg.remove_prefix(kFileProtocol.size());
  return arg;
}

// Reads the pipe to its end (or a read error), handing on each chunk, then closes it.
template <class OnChunk>
void read_to_end(int fd, OnChunk&& on_chunk) {
  const platform::UniqueFd owned(fd);
  char buf[8192];
  for (;;) {
    const ssize_t n = platform::read_some(fd, buf, sizeof buf);
    if (n <= 0) break;
    on_chunk(std::string_view(buf, size_t(n)));
  }
}

// The number of a progress line's value ("N/A" before the first frame is none).
std::optional<double> out_time_micros(std::string_view value) {
  value = trim(value);
  if (!value.empty() && value[0] == '+') value.remove_prefix(1);
  double micros = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), micros);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return micros;
}

enum class Followed { ToTheEnd, Stalled, FolderGone };

// Emits ffmpeg's progress lines until it closes its output; stops early when its reported time has
// stood still for `stall_limit`, or when the output's folder went away (ffmpeg may write on into a disk
// unmounted under it, or fail each write of a pulled one, to the end).
Followed follow_progress(AppHandle& app, int fd, double seconds, std::chrono::milliseconds stall_limit,
                         const FolderWatch& output_folder) {
  using Clock = std::chrono::steady_clock;
  std::string pending;
  std::optional<double> reached;
  auto last_advance = Clock::now();
  const auto take_lines = [&] {
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::string_view line(pending.data() + start, nl - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.substr(0, kProgressKey.size()) != kProgressKey) continue;
      const auto value = line.substr(kProgressKey.size());
      if (auto p = progress_fraction(value, seconds)) app.emit("editor-progress", *p);
      if (auto micros = out_time_micros(value); micros && (!reached || *micros > *reached)) {
        reached = micros;
        last_advance = Clock::now();
      }
    }
    pending.erase(0, start);
  };
  char buf[8192];
  for (;;) {
    const auto left = stall_limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_advance);
    if (left.count() <= 0) return Followed::Stalled;
    const int ready = platform::wait_readable(fd, int(std::min<long long>(left.count(), 1000)));
    if (output_folder.gone()) return Followed::FolderGone;
    if (ready == 0) continue;
    const ssize_t n = ready < 0 ? -1 : platform::read_some(fd, buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, size_t(n));
    take_lines();
  }
  return Followed::ToTheEnd;
}

// The sentence shown, then the end of ffmpeg's own account, one log line each.
void log_failure(const std::string& text, const std::string& standard_error) {
  append_app_log("editor export: " + text);
  const auto lines = nonempty_lines(utf8_lossy(standard_error));
  const size_t first = lines.size() > kLoggedErrorLines ? lines.size() - kLoggedErrorLines : 0;
  for (size_t i = first; i < lines.size(); ++i) append_app_log("editor export: ffmpeg: " + lines[i]);
}

Result<void> run_export(AppHandle& app, const std::vector<std::string>& args, double seconds,
                        std::chrono::milliseconds stall_limit, const FolderWatch& output_folder) {
  platform::SpawnOptions options;
  options.program = ffmpeg_path();
  options.args = args;
  auto child = platform::spawn_tied(options);
  if (!child) return fail(child.kind(), child.failure().item, "ffmpeg did not start: " + child.error());
  {
    std::lock_guard lock(export_slot().mutex);
    export_slot().child = &*child;
    export_slot().cancelled = false;
  }
  std::string err_text;
  std::thread drainer([&err_text, fd = child->take_stderr()] {
    read_to_end(fd, [&](std::string_view chunk) { err_text.append(chunk); });
  });
  platform::UniqueFd progress(child->take_stdout());
  const Followed followed = follow_progress(app, progress.get(), seconds, stall_limit, output_folder);
  const bool stalled = followed == Followed::Stalled;
  if (followed != Followed::ToTheEnd) child->kill();
  progress.close();
  // The end is awaited without reaping, so the pid stays the child's while the slot may still name it.
  const auto ended = child->wait_until_ended();
  bool cancelled = false;
  {
    std::lock_guard lock(export_slot().mutex);
    if (export_slot().child == &*child) export_slot().child = nullptr;
    cancelled = std::exchange(export_slot().cancelled, false);
  }
  if (!ended) child->kill();  // its standard error then closes and the drain ends
  const auto status = platform::wait_tied(*child);
  drainer.join();
  if (!ended) return ended.failure();
  if (followed == Followed::FolderGone || output_folder.gone()) return output_folder.gone_failure("the export");
  if (status.exited && status.code == 0) return {};
  if (cancelled) return fail(FailureKind::cancelled, "", "Export cancelled.");
  if (stalled) {
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(stall_limit).count();
    std::string text = "ffmpeg made no progress for " + std::to_string(limit) + " seconds, so the export was stopped.";
    log_failure(text, err_text);
    return fail(FailureKind::timed_out, "ffmpeg", std::move(text));
  }
  std::string text = ffmpeg_failure_text(err_text, status);
  log_failure(text, err_text);
  // ffmpeg ended by a signal was stopped from outside: no other encoder is to be tried.
  return fail(status.exited ? FailureKind::unsupported : FailureKind::cancelled, "", std::move(text));
}

// "file:" stays in front of the temporary name when the page wrote it in front of the output.
std::string with_protocol_of(const std::string& arg, const std::string& path) {
  return arg.size() == without_file_protocol(arg).size() ? path : "file:" + path;
}

// "[h264_nvenc @ 0x55e4cd0c48c0] Cannot load libcuda.so.1" -> "Cannot load libcuda.so.1".
std::string_view without_context_tag(std::string_view line) {
  if (line.empty() || line.front() != '[') return line;
  const size_t close = line.find("] ");
  if (close == std::string_view::npos || line.substr(0, close).find(" @ ") == std::string_view::npos) return line;
  return trim(line.substr(close + 2));
}

}  // namespace

std::string ffmpeg_failure_text(std::string_view standard_error, const platform::ExitStatus& status) {
  if (!status.exited)
    return "ffmpeg was terminated (signal " + std::to_string(status.signal) + ") before the export was finished.";
  const auto lines = nonempty_lines(utf8_lossy(standard_error));
  // A line that names a file ("/looks/warm.cube: No such file or directory") says more than ffmpeg's
  // later lines about the filter graph it could not build from it.
  const auto names_a_file = [](std::string_view line) {
    line = without_context_tag(line);
    if (line.substr(0, 5) == "file:") line.remove_prefix(5);
    return line.substr(0, 1) == "/" && line.find(": ") != std::string_view::npos;
  };
  const auto named = std::find_if(lines.begin(), lines.end(), names_a_file);
  const auto first = named == lines.end() ? lines.rbegin() : std::make_reverse_iterator(named + 1);
  for (auto it = first; it != lines.rend(); ++it) {
    const auto line = without_context_tag(*it);
    if (line.empty() || line == "Conversion failed!") continue;
    std::string said = first_chars(std::string(line), kShownErrorChars);
    if (said.size() < line.size()) said += "…";
    if (!said.ends_with('.') && !said.ends_with('!') && !said.ends_with("…")) said += '.';
    return "ffmpeg could not finish the export: " + said;
  }
  return "ffmpeg could not finish the export (exit status " + std::to_string(status.code) + ").";
}

std::vector<std::string> export_arguments(const std::vector<std::string>& page_args, const std::string& script_path) {
  std::vector<std::string> args;
  args.reserve(page_args.size());
  for (const auto& a : page_args) {
    if (a == kFilterPlaceholder)
      args.push_back(script_path);
    else if (a == "-/filter_complex")
      args.push_back("-filter_complex_script");
    else
      args.push_back(a);
  }
  return args;
}

bool output_is_an_input(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string output(without_file_protocol(args.back()));
  for (size_t i = 0; i + 2 < args.size(); ++i)
    if (args[i] == "-i" && same_file(std::string(without_file_protocol(args[i + 1])), output)) return true;
  return false;
}

std::optional<double> progress_fraction(std::string_view value, double seconds) {
  const auto micros = out_time_micros(value);
  if (!micros) return std::nullopt;
  const double divisor = seconds > 0.001 ? seconds : 0.001;
  double p = *micros / 1e6 / divisor;
  if (p < 0) p = 0;
  if (p > 1) p = 1;
  return p;
}

Result<std::string> editor_export(AppHandle& app, const std::string& filter, const std::vector<std::string>& args,
                                  double seconds, std::chrono::milliseconds stall_limit) {
  if (output_is_an_input(args))
    return fail(FailureKind::invalid_input, args.back(),
                "The export would overwrite one of the project's own media files. Choose another file name.");
  // ffmpeg reads the script as a C string: a NUL would cut it, and a path in it, short.
  if (filter.find('\0') != std::string::npos)
    return fail(FailureKind::invalid_input, "", "The filter graph holds a NUL character");
  auto script = write_filter_script(filter);
  if (!script) return script.failure();
  auto final_args = export_arguments(args, script->string());
  const std::string output = final_args.empty() ? std::string() : final_args.back();
  // ffmpeg writes a hidden file beside the output, renamed over it once whole: a failed, cancelled
  // or killed run leaves the user's earlier file of that name as it was.
  std::optional<UnfinishedOutput> temp;
  const FolderWatch output_folder(fs::path(without_file_protocol(output)).parent_path());
  if (!args.empty() && args.back() != kFilterPlaceholder) {
    auto made = UnfinishedOutput::file_beside(std::string(without_file_protocol(output)));
    if (!made) {
      platform::remove_file(*script);
      return made.failure();
    }
    temp.emplace(std::move(*made));
    final_args.back() = with_protocol_of(output, temp->path().string());
  }
  auto ran = run_blocking([&] { return run_export(app, final_args, seconds, stall_limit, output_folder); });
  platform::remove_file(*script);
  // Given nothing, ffmpeg only prints its usage: say what the request lacked instead.
  if (!ran && args.empty() && ran.kind() == FailureKind::unsupported)
    return fail(FailureKind::invalid_input, "", "The export names no output file.");
  if (!ran) return ran.failure();
  if (temp) {
    if (!temp->has_content())
      return fail(FailureKind::unsupported, output,
                  "ffmpeg could not finish the export: it wrote nothing to " + output + ".");
    if (auto finished = temp->finish(); !finished) return finished.failure();
  }
  return path_for_page(output);
}

void cancel_editor_export() {
  std::lock_guard lock(export_slot().mutex);
  if (!export_slot().child) return;
  export_slot().child->kill();
  export_slot().child = nullptr;
  export_slot().cancelled = true;
}

}  // namespace zorv
