#include "setup/setup_progress.hpp"

#include <exception>
#include <string>

namespace zorv {

void emit_setup_progress(AppHandle& app, std::string_view stage, std::string_view name, uint64_t done, uint64_t total) {
  try {
    app.emit(kSetupProgressEvent,
             {{"stage", std::string(stage)}, {"name", std::string(name)}, {"done", done}, {"total", total}});
  } catch (const std::exception&) {
    // Progress is advisory; a failure to report it never fails the setup step.
  }
}

bool DownloadProgressThrottle::add(uint64_t chunk_bytes, Clock::time_point now) {
  done_ += chunk_bytes;
  if (done_ == reported_) return false;
  if (done_ - reported_ <= kStep && now - reported_at_ < kInterval) return false;
  reported_ = done_;
  reported_at_ = now;
  return true;
}

}  // namespace zorv
