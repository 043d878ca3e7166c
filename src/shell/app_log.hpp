#pragma once
#include <string_view>

namespace zorv {

/** Appends "<unix seconds> <line>\n" to logs/zorv-ai.log; every failure is silent. */
void append_app_log(std::string_view line);

}  // namespace zorv
