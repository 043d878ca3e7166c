#include "cloud/cloud_keys.hpp"

#include <array>
#include <system_error>
#include <type_traits>

#include "core/text.hpp"

namespace zorv::cloud {
namespace {

// Answered when a key's lock cannot be taken (std::mutex::lock reports it by throwing), by service.
constexpr std::array<std::string_view, kCloudServices> kLockTexts = {"Credential storage unavailable",
                                                                     "Credential state unavailable"};

template <class F>
Result<std::invoke_result_t<F, std::string&>> with_key_locked(AppState& state, CloudService service, F&& f) {
  CloudKey& slot = state.cloud_keys[service];
  try {
    std::lock_guard lock(slot.mutex);
    return f(slot.key);
  } catch (const std::system_error&) {
    return fail(FailureKind::busy, "", std::string(kLockTexts[static_cast<std::size_t>(service)]));
  }
}

}  // namespace

Result<bool> connect_key(AppState& state, CloudService service, std::string_view given) {
  // Tested before trimming: a key pasted with a line break is refused, not quietly repaired.
  if (given.find_first_of("\r\n") != std::string_view::npos)
    return fail(FailureKind::invalid_input, "", "Invalid API key");
  const std::string trimmed(trim(given));
  return with_key_locked(state, service, [&](std::string& held) {
    held = trimmed;
    return !held.empty();
  });
}

Result<std::string> copy_key(AppState& state, CloudService service) {
  return with_key_locked(state, service, [](const std::string& held) { return held; });
}

}  // namespace zorv::cloud
