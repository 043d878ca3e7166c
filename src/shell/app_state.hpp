#pragma once
// The managed values and the three process-wide flags. Each value has its own lock.
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace zorv {

/** The cloud services whose API keys the program holds. */
enum class CloudService : std::size_t { Images, Video };
inline constexpr std::size_t kCloudServices = 2;

struct CloudKey {
  std::mutex mutex;
  std::string key;  // empty: not connected. Held in memory only.
};

/** One key for each cloud service, each behind its own lock. */
struct CloudKeys {
  CloudKey& operator[](CloudService service) { return slots[static_cast<std::size_t>(service)]; }
  std::array<CloudKey, kCloudServices> slots;
};

struct Engine {
  std::mutex mutex;
  std::optional<platform::Child> child;  // the running ComfyUI engine
};

struct NativeEngine {
  std::mutex mutex;
  std::optional<platform::Child> child;  // the running standalone engine
};

struct PowerPlan {
  std::mutex mutex;
  std::optional<std::string> saved;  // the plan that was active before power_boost switched it
};

/** Registered in this order at start-up; lives until the process ends. */
struct AppState {
  CloudKeys cloud_keys;
  Engine engine;
  NativeEngine native_engine;
  PowerPlan power_plan;
};

inline std::atomic<bool> ENGINE_STARTING{false};
inline std::atomic<bool> RENDERING{false};
inline std::atomic<bool> WS_STARTED{false};
/** Exports under way (the Editor's and Deliver's): work that a close must not end, as a render is. */
inline std::atomic<int> EXPORTS_RUNNING{0};

/** Whether the page renders or exports: the window then hides on close and the machine stays awake. */
inline bool work_running() { return RENDERING.load() || EXPORTS_RUNNING.load() > 0; }

/** Counts one export as running for its lifetime. */
class ExportRunning {
 public:
  ExportRunning() { EXPORTS_RUNNING.fetch_add(1); }
  ~ExportRunning() { EXPORTS_RUNNING.fetch_sub(1); }
  ExportRunning(const ExportRunning&) = delete;
  ExportRunning& operator=(const ExportRunning&) = delete;
  ExportRunning(ExportRunning&&) = delete;
  ExportRunning& operator=(ExportRunning&&) = delete;
};

inline constexpr int ENGINE_PORT = 8190;
inline constexpr int NATIVE_ENGINE_PORT = 8191;

}  // namespace zorv
