#include "engine/engine_health.hpp"

#include <algorithm>
#include <system_error>
#include <optional>

#include "core/files.hpp"
#include "core/text.hpp"
#include "engine/engine_watchers.hpp"
#include "engine/native_engine.hpp"
#include "engine/native_port.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

constexpr size_t kReasonLines = 4;
constexpr const char* kErrorWords[] = {"error", "exception", "traceback", "does not exist", "no module named"};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out += to;
  }
  out.append(text, pos);
  text = std::move(out);
}

// Lines at "\n"; a "\r" right before it goes too; no empty line after a final "\n".
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::vector<std::string> display_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(engine_display_name(strip_ansi_escapes(line)));
    start = end + 1;
  }
  return lines;
}

bool is_error_line(std::string_view line) {
  // The error words are ASCII, and no other character lower-cases to a run of ASCII letters that
  // could complete one, so folding ASCII finds exactly what full lower-casing would.
  const auto lower = ascii_lower(line);
  return std::any_of(std::begin(kErrorWords), std::end(kErrorWords),
                     [&](const char* w) { return lower.find(w) != std::string::npos; });
}

std::optional<std::string> read_log(const fs::path& path) {
  auto text = read_utf8_file(path);
  if (!text) return std::nullopt;
  return *text;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// What is known of an engine that the program holds in `child` (under `mutex`): its port, whether the
// child still runs, its exit, and when neither answers, why, from its log.
Json health_of(std::mutex& mutex, std::optional<platform::Child>& child, bool up, const std::optional<fs::path>& log) {
  bool alive = false;
  Json exit_code = nullptr;
  {
    std::lock_guard lock(mutex);
    if (child) {
      if (const auto status = child->try_wait()) {
        exit_code = status->shell_code();
      } else {
        alive = true;
      }
    }
  }
  std::string reason;
  if (!up && !alive && log)
    if (const auto text = read_log(*log)) reason = engine_failure_reason(display_lines(*text));
  Json health = Json::object();
  health["up"] = up;
  health["child_alive"] = alive;
  health["exit_code"] = exit_code;
  health["reason"] = reason;
  return health;
}

}  // namespace

std::string strip_ansi_escapes(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\x1b') {
      out += line[i];
      continue;
    }
    while (i < line.size() && !is_ascii_letter(line[i])) ++i;
    // at the letter that ends the sequence (or past the end: the rest of the line is dropped)
  }
  return out;
}

std::string engine_display_name(std::string_view line) {
  std::string text(line);
  replace_all(text, "ComfyUI-Manager", "node manager");
  replace_all(text, "comfyui_manager", "node manager");
  replace_all(text, "ComfyUI", "Engine");
  replace_all(text, "comfyui", "engine");
  replace_all(text, "comfy", "engine");
  return text;
}

std::string engine_failure_reason(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (auto it = lines.rbegin(); it != lines.rend() && kept.size() < kReasonLines; ++it)
    if (is_error_line(*it)) kept.emplace_back(trim(*it));
  if (!kept.empty()) {
    std::reverse(kept.begin(), kept.end());  // back into file order
    return join(kept);
  }
  for (auto it = lines.rbegin(); it != lines.rend() && kept.size() < kReasonLines; ++it) {
    const auto t = trim(*it);
    if (!t.empty()) kept.emplace_back(t);
  }
  return join(kept);  // newest first
}

Json engine_health(Engine& slot) { return health_of(slot.mutex, slot.child, engine_port_open(), engine_log_path()); }

// Up is the engine this studio started listening, never another program on its port.
Json native_health(NativeEngine& slot) {
  return health_of(slot.mutex, slot.child, own_engine_listens(slot), native_engine_log_path());
}

std::string engine_log_tail(uint64_t count) {
  const auto backend = backend_dir();
  if (!backend) return "";
  const fs::path log = engine_log_path().value_or(*backend / "engine.log");
  std::error_code ec;
  const bool have_log = fs::exists(fs::symlink_status(log, ec)) && !ec;
  const fs::path chosen =
      have_log ? log : *backend / "ComfyUI" / "user" / ("comfyui_" + std::to_string(ENGINE_PORT) + ".log");
  const auto text = read_log(chosen);
  if (!text) return "";
  auto lines = display_lines(*text);
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return join(lines);
}

}  // namespace zorv
