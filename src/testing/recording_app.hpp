#pragma once
// A stand-in for the desktop shell: records events and asset allowances and runs main-thread work
// from a queue that its owner drains. Used by the C++ tests and by zorv-invoke.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "commands/app_handle.hpp"

namespace zorv {

class RecordingApp : public AppHandle {
 public:
  struct Event {
    std::string name;
    Json payload;
  };
  using EventSink = std::function<void(const Event&)>;

  /** Optional sink called for every event as it is emitted (on the emitting thread). */
  void on_event(EventSink sink);

  void emit(std::string_view event, const Json& payload) override;
  void allow_asset_file(const std::filesystem::path& file) override;
  void allow_asset_dir(const std::filesystem::path& dir) override;
  void run_on_main(std::function<void()> work) override;
  std::optional<std::filesystem::path> resource_dir() override;
  void exit(int code) override;

  /** Runs queued main-thread work until `done` holds (checked after each item and each wake). */
  void pump_until(const std::function<bool()>& done);
  /**
   * Wakes pump_until so it re-checks its condition. A waker that sets the condition and then wakes
   * may still be inside wake() when pump_until returns: the app must outlive it (post the change
   * with run_on_main instead, or stop the workers first).
   */
  void wake();

  std::vector<Event> events() const;
  std::vector<std::filesystem::path> allowed_files() const;
  std::vector<std::filesystem::path> allowed_dirs() const;
  std::optional<int> exit_code() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> main_queue_;
  std::vector<Event> events_;
  std::vector<std::filesystem::path> files_, dirs_;
  std::optional<int> exit_code_;
  uint64_t wakes_ = 0;
  EventSink sink_;
};

}  // namespace zorv
