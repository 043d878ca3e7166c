#include "cloud/cloud_keys.hpp"

#include <system_error>

#include "core/text.hpp"

namespace zorv::cloud {
namespace {

// A lock that cannot be taken (std::mutex::lock reports it by throwing) answers the key's own text.
template <class Key, class F>
auto with_key_locked(Key& key, std::string_view lock_text, F&& f) -> Result<decltype(f(key.key))> {
  try {
    std::lock_guard lock(key.mutex);
    return f(key.key);
  } catch (const std::system_error&) {
    return fail(std::string(lock_text));
  }
}

template <class Key>
Result<bool> connect(Key& key, std::string_view given, std::string_view lock_text) {
  // Tested before trimming: a key pasted with a line break is refused, not quietly repaired.
  if (given.find_first_of("\r\n") != std::string_view::npos) return fail("Invalid API key");
  const std::string trimmed(trim(given));
  return with_key_locked(key, lock_text, [&](std::string& held) {
    held = trimmed;
    return !held.empty();
  });
}

template <class Key>
Result<std::string> copy(Key& key, std::string_view lock_text) {
  return with_key_locked(key, lock_text, [](const std::string& held) { return held; });
}

}  // namespace

Result<bool> connect_cloud_key(AppState& state, std::string_view given) {
  return connect(state.cloud_key, given, kCloudKeyLockText);
}

Result<bool> connect_video_key(AppState& state, std::string_view given) {
  return connect(state.video_key, given, kVideoKeyLockText);
}

Result<std::string> copy_cloud_key(AppState& state) { return copy(state.cloud_key, kCloudKeyLockText); }

Result<std::string> copy_video_key(AppState& state) { return copy(state.video_key, kVideoKeyLockText); }

}  // namespace zorv::cloud
