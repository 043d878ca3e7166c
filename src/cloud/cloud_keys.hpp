#pragma once
// The two cloud API keys: held in memory only, replaced by the key commands, copied by the cloud
// commands for the length of one job.
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/app_state.hpp"

namespace zorv::cloud {

inline constexpr std::string_view kCloudKeyLockText = "Credential storage unavailable";
inline constexpr std::string_view kVideoKeyLockText = "Credential state unavailable";

/** Replaces the held OpenAI key by `given` trimmed; true when a key is now connected. */
Result<bool> connect_cloud_key(AppState& state, std::string_view given);
/** The same for the LTX key. */
Result<bool> connect_video_key(AppState& state, std::string_view given);

/** A copy of the held key (empty when none is connected), taken under its lock. */
Result<std::string> copy_cloud_key(AppState& state);
Result<std::string> copy_video_key(AppState& state);

}  // namespace zorv::cloud
