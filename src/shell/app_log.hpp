#pragma once
#include <cstddef>
#include <string_view>

namespace zorv {

/** A longer line is cut there (at a character boundary) and says how much was cut. */
inline constexpr size_t kAppLogLineBytes = 16 * 1024;
/** A log that has reached this size is renamed to "zorv-ai.log.1" (replacing the one before) and
 *  begun anew, so the logs take at most about twice this. */
inline constexpr size_t kAppLogRotateBytes = 4 * 1024 * 1024;

/** Appends "<unix seconds> <line>\n" to logs/zorv-ai.log; every failure is silent. */
void append_app_log(std::string_view line);

}  // namespace zorv
