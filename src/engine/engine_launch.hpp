#pragma once
// Starting an engine child: its own process group, killed with the program.
#include "core/result.hpp"
#include "platform/process.hpp"

namespace zorv {

/** Spawns from the calling thread (the main thread or the serial worker, which both live as long as
 *  the program, so the parent-death signal holds), as a group leader, registered with the groups
 *  killed at exit. A failure names the engine's Python and where it is ("Could not start the engine's
 *  Python at <path>: permission denied"). */
Result<platform::Child> launch_engine(platform::SpawnOptions options);

/** Kills the engine's whole group (its helpers too) and reaps it. */
void end_engine(platform::Child& child);

/** After an engine was told to end: waits up to about ten seconds for its port on 127.0.0.1 to close;
 *  false when it is still open then. */
bool wait_for_port_to_close(int port);

}  // namespace zorv
