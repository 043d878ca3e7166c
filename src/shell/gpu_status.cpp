/*
 * Gathers the machine's state by running command-line tools and picking values out of their text.
 * Each source is read on its own, so one that is missing or answers oddly leaves its fields empty
 * or false in rtx_status and does not stop the rest. gpu_mem instead gives null unless it has all
 * three numbers.
 */
#include "shell/gpu_status.hpp"

#include <string>
#include <vector>

#include "core/text.hpp"
#include "platform/battery.hpp"
#include "shell/encoder_probe.hpp"
#include "shell/locators.hpp"
#include "shell/power_plan.hpp"
#include "shell/run_capture.hpp"
#include "shell/tools.hpp"

namespace zorv {
namespace {

// Empty pieces are kept so that positions hold: "a,,b" gives "a", "" and "b", and an empty line
// gives one empty piece.
std::vector<std::string> split_trimmed(std::string_view line, char sep) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find(sep, start);
    pieces.emplace_back(trim(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return pieces;
}

// Trimming the whole text first skips leading blank lines. With several GPUs, only the first one's
// line is used.
std::optional<std::string> first_line(std::string_view text) {
  const auto t = trim(text);
  if (t.empty()) return std::nullopt;
  return std::string(t.substr(0, t.find('\n')));
}

}  // namespace

std::optional<uint32_t> parse_gpu_number(std::string_view text) {
  auto t = trim(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    // The limit is checked after each digit, so `v` is at most 4294967295 before the next
    // multiplication and cannot overflow 64 bits. 4294967295 is accepted and 4294967296 gives
    // none.
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > 4294967295ull) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

nlohmann::ordered_json rtx_status() {
  std::string gpu, driver, clocks, power_plan;
  bool dlss_runtime = false, nvenc = false, high_performance = false;

  if (auto out = run_capture("nvidia-smi",
                             {"--query-gpu=name,driver_version,clocks.sm,clocks.max.sm", "--format=csv,noheader"})) {
    if (auto line = first_line(*out)) {
      const auto p = split_trimmed(*line, ',');
      // Fields are taken by position, so a shorter line fills none of them. Clocks of "300 MHz"
      // and "2100 MHz" become "300 MHz / 2100 MHz".
      if (p.size() >= 4) {
        gpu = p[0];
        driver = p[1];
        clocks = p[2] + " / " + p[3];
      }
    }
  }

  if (auto backend = backend_dir()) {
    const auto enhancer = *backend / "ComfyUI" / "custom_nodes" / "ComfyUI-Lumo5-Enhancer";
    dlss_runtime = path_exists(enhancer / "runtime" / "nvngx.dll");
    const auto own = enhancer / "ffmpeg" / "bin" / kFfmpegName;
    // The enhancer's own ffmpeg is preferred, and the bare program name stands in when it is
    // absent.
    const std::string ffmpeg = path_exists(own) ? path_text(own) : std::string(kFfmpegName);
    const auto encoders = run_capture(ffmpeg, {"-hide_banner", "-encoders"});
    // Listed is not enough: only an encode that runs means exports can use it.
    nvenc = encoders && encoders->find("h264_nvenc") != std::string::npos && encoder_runs(ffmpeg, "h264_nvenc");
  }

  const bool battery = platform::on_battery();

  if (auto out = run_capture(system_tool("powercfg"), {"/getactivescheme"})) {
    std::string t(trim(*out));
    // The plan's name is taken from the last opening bracket on: "1234 (Balanced)" is cut to
    // "Balanced)", and the loop below drops the closing one. Text without a bracket is kept whole.
    if (const size_t open = t.rfind('('); open != std::string::npos) t = t.substr(open + 1);
    while (!t.empty() && t.back() == ')') t.pop_back();
    power_plan = t;
    high_performance = names_high_performance(*out);
  }

  nlohmann::ordered_json j;
  j["gpu"] = gpu;
  j["driver"] = driver;
  j["clocks"] = clocks;
  j["dlss_runtime"] = dlss_runtime;
  j["nvenc"] = nvenc;
  j["on_battery"] = battery;
  j["power_plan"] = power_plan;
  j["high_performance"] = high_performance;
  return j;
}

nlohmann::ordered_json gpu_mem() {
  const auto out =
      run_capture("nvidia-smi", {"--query-gpu=memory.used,memory.total,memory.free", "--format=csv,noheader,nounits"});
  if (!out) return nullptr;
  const auto line = first_line(*out);
  if (!line) return nullptr;
  std::vector<uint32_t> numbers;
  for (const auto& piece : split_trimmed(*line, ','))
    if (auto n = parse_gpu_number(piece)) numbers.push_back(*n);
  // Pieces that are not numbers were skipped above, which would shift the rest. Three were asked
  // for, so a single "[N/A]" leaves two and the answer is null.
  if (numbers.size() < 3) return nullptr;
  nlohmann::ordered_json j;
  j["used_mb"] = numbers[0];
  j["total_mb"] = numbers[1];
  j["free_mb"] = numbers[2];
  return j;
}

}  // namespace zorv
