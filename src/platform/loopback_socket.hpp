#pragma once
// A TCP listener on 127.0.0.1 and the connections it takes, for a server that accepts them itself.
#include "platform/file_system.hpp"

namespace zorv::platform {

/**
 * Listens on 127.0.0.1 on a free port the system picks, without blocking and with a backlog as long
 * as the system allows, and sets `port`; an empty handle, with errno set, when it cannot.
 */
UniqueFd listen_on_loopback(int& port);

/** Takes one waiting connection, again after EINTR; an empty handle, with errno set (EAGAIN: none waits). */
UniqueFd accept_connection(int listen_fd);

}  // namespace zorv::platform
