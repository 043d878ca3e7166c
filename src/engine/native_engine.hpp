#pragma once
// The standalone engine: a Python server from the product folder on 127.0.0.1:8191.
#include <filesystem>
#include <optional>
#include <string>

#include "commands/call.hpp"
#include "shell/app_state.hpp"

namespace zorv {

/** True when it launched the engine, false when our engine already listens (or still loads), else
 *  the failure: a port another program holds is refused, an engine an earlier start of this user left
 *  there is stopped first. Returns at once; readiness is polled by the page. */
Result<bool> native_start(NativeEngine& slot);

/** The variable the engine finds its secret in. */
inline constexpr const char* kNativeSecretVariable = "ZORV_ENGINE_SECRET";

/** The header that opens the engine of the latest start: it answers nothing without it. */
std::string native_authorization();

/** The log the engine's output goes into, emptied by every start; none without a logs folder. */
std::optional<std::filesystem::path> native_engine_log_path();

/** Kills the held engine (its whole group) and waits for it, then removes the partial results it
 *  left; nothing without one. */
void native_stop(NativeEngine& slot);

/** After a job's request found the port closed: a held engine that has ended goes, with what its
 *  group still runs (a tool it started), and then the partial results in the output folder. */
void native_engine_gone(NativeEngine& slot);

}  // namespace zorv
