#include "testing/recording_app.hpp"

#include "shell/locators.hpp"

namespace zorv {

void RecordingApp::on_event(EventSink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void RecordingApp::emit(std::string_view event, const Json& payload) {
  // The sink runs under the lock so events leave in the order they were emitted.
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(event), payload});
  if (sink_) sink_(events_.back());
}

void RecordingApp::allow_asset_file(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  files_.push_back(file);
}

void RecordingApp::allow_asset_dir(const std::filesystem::path& dir) {
  std::lock_guard lock(mutex_);
  dirs_.push_back(dir);
}

// Wakes are signalled under the lock: once a waker lets go, the owner may return and destroy the app.
void RecordingApp::run_on_main(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  main_queue_.push_back(std::move(work));
  cv_.notify_all();
}

std::optional<std::filesystem::path> RecordingApp::resource_dir() {
  auto exe = executable_path();
  if (!exe) return std::nullopt;
  return exe->parent_path();
}

void RecordingApp::exit(int code) {
  std::lock_guard lock(mutex_);
  exit_code_ = code;
  ++wakes_;
  cv_.notify_all();
}

void RecordingApp::pump_until(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!main_queue_.empty()) {
      auto work = std::move(main_queue_.front());
      main_queue_.pop_front();
      lock.unlock();
      work();
      lock.lock();
      ++wakes_;  // what the work changed may be what another thread's pump_until waits for
      cv_.notify_all();
    }
    // A wake between the check and the wait is not lost: it moves the counter.
    const uint64_t seen = wakes_;
    lock.unlock();
    if (done()) return;
    lock.lock();
    cv_.wait(lock, [&] { return !main_queue_.empty() || wakes_ != seen; });
  }
}

void RecordingApp::wake() {
  std::lock_guard lock(mutex_);
  ++wakes_;
  cv_.notify_all();
}

std::vector<RecordingApp::Event> RecordingApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::filesystem::path> RecordingApp::allowed_files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

std::vector<std::filesystem::path> RecordingApp::allowed_dirs() const {
  std::lock_guard lock(mutex_);
  return dirs_;
}

std::optional<int> RecordingApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

}  // namespace zorv
