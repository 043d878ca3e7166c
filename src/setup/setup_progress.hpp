#pragma once
// The "setup-progress" event that every setup step reports through.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "commands/app_handle.hpp"

namespace zorv {

inline constexpr std::string_view kSetupProgressEvent = "setup-progress";

/** Emits {stage, name, done, total}; a failure to emit is ignored. */
void emit_setup_progress(AppHandle& app, std::string_view stage, std::string_view name, uint64_t done = 0,
                         uint64_t total = 0);

/**
 * Decides when a download reports progress: after a chunk once more than 4 MiB were written since
 * the last report, or once half a second has passed since it with bytes written meanwhile, so a
 * large file sends a few events per step and a small one on a slow line still moves the bar.
 */
class DownloadProgressThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr uint64_t kStep = 4ull * 1024 * 1024;
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(500);

  explicit DownloadProgressThrottle(Clock::time_point start = Clock::now()) : reported_at_(start) {}

  /** Adds a chunk written at `now`; true when a "download" event is due. */
  bool add(uint64_t chunk_bytes, Clock::time_point now = Clock::now());
  uint64_t done() const { return done_; }

 private:
  uint64_t done_ = 0;
  uint64_t reported_ = 0;
  Clock::time_point reported_at_;
};

}  // namespace zorv
