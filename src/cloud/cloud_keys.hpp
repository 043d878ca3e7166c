#pragma once
// The cloud services' API keys: held in memory only, replaced by the key commands, copied by the
// cloud commands for the length of one job.
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/app_state.hpp"

namespace zorv::cloud {

/** Replaces the service's held key by `given` trimmed; true when a key is now connected. */
Result<bool> connect_key(AppState& state, CloudService service, std::string_view given);

/** A copy of the service's held key (empty when none is connected), taken under its lock. */
Result<std::string> copy_key(AppState& state, CloudService service);

}  // namespace zorv::cloud
