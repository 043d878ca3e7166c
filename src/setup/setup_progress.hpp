#pragma once
// The "setup-progress" event that every setup step reports through.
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
 * the last report, so a large file sends a few events and a small one only its final one.
 */
class DownloadProgressThrottle {
 public:
  static constexpr uint64_t kStep = 4ull * 1024 * 1024;

  /** Adds a written chunk; true when a "download" event is due now. */
  bool add(uint64_t chunk_bytes);
  uint64_t done() const { return done_; }

 private:
  uint64_t done_ = 0;
  uint64_t reported_ = 0;
};

}  // namespace zorv
