#pragma once
// Whether something listens on a loopback port: a TCP connect within a time limit, nothing sent.
#include <chrono>

namespace zorv::platform {

inline constexpr std::chrono::milliseconds kPortProbeTimeout{600};

/** True when a TCP connection to 127.0.0.1:port is established within the limit; closed at once. */
bool loopback_port_open(int port, std::chrono::milliseconds limit = kPortProbeTimeout);

}  // namespace zorv::platform
