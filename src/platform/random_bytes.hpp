#pragma once
// Bytes from the kernel's random source.
#include <cstddef>

namespace zorv::platform {

/** Fills the buffer, again after EINTR and after a short read; false when no random source answers. */
bool fill_random(unsigned char* data, size_t size);

}  // namespace zorv::platform
