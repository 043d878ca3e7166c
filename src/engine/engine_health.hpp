#pragma once
// Why an engine is not answering, and what it printed: both read the engine log and show
// its lines in display form (terminal escapes removed, the engine's product names neutral).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/call.hpp"
#include "shell/app_state.hpp"

namespace zorv {

/** EngineHealth {up, child_alive, exit_code (128+N for a signal), reason}. */
Json engine_health(Engine& slot);

/** The same record for the standalone engine, its reason from its own log. */
Json native_health(NativeEngine& slot);

/** The last `lines` display lines of the engine log (or the engine's own log), joined by "\n". */
std::string engine_log_tail(uint64_t lines);

std::string strip_ansi_escapes(std::string_view line);
std::string engine_display_name(std::string_view line);
/** Up to 4 error lines, oldest first; without any, the last 4 non-blank lines, newest first. */
std::string engine_failure_reason(const std::vector<std::string>& display_lines);

}  // namespace zorv
