#pragma once
#include <string>

#include "core/result.hpp"

namespace zorv {

inline constexpr const char* kClockBefore1970Text = "second time provided was later than self";

/** The system time since 1970 in nanoseconds, in decimal: the stamp of every name the backend creates. */
Result<std::string> nanos_since_epoch_text();

}  // namespace zorv
