#pragma once
#include <string>

namespace zorv {

/** 128 bits from the kernel's random source, as 32 lowercase hex digits. Fresh on every call. */
std::string random_token();

}  // namespace zorv
