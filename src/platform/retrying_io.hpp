#pragma once
// Reads and writes on a descriptor that go on when a signal interrupts them, so no caller repeats
// the EINTR loop.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorv::platform {

/** read(2), again after EINTR: the bytes read, 0 at the end, -1 with errno set when it failed. */
ssize_t read_some(int fd, void* buffer, size_t size);

/** pread(2) at `offset`, again after EINTR, with the same answers. */
ssize_t read_some_at(int fd, void* buffer, size_t size, uint64_t offset);

/**
 * Waits up to `timeout_ms` for input on the descriptor, again after EINTR: 1 when it is readable (or
 * closed), 0 when the time ran out, -1 with errno set when the wait failed.
 */
int wait_readable(int fd, int timeout_ms);

/** Writes every byte, again after EINTR and after a short write; 0, or the errno of the write that failed. */
int write_all(int fd, std::string_view bytes);

}  // namespace zorv::platform
