#pragma once
// The engines' process groups, killed when the program ends: the Linux stand-in for tying each
// engine to a kill-on-close job. An engine released from its managed slot is still in here.
// A small watchdog process, forked once, holds the other end of a pipe and kills the groups it was
// told of when the program goes without its clean-up (killed by SIGKILL, say).
#include "platform/process.hpp"

namespace zorv::platform {

/** Remembers the child's process group (the child must lead its own group). */
void register_engine_group(const Child& child);

/** SIGKILL to every registered group whose leader has not been reaped (so its id is still its own). */
void kill_engine_groups();

}  // namespace zorv::platform
