#pragma once
// The engines' process groups, killed when the program ends: the Linux stand-in for tying each
// engine to a kill-on-close job. An engine released from its managed slot is still in here.
// A small watchdog process, forked once, holds the other end of a pipe and kills the groups it was
// told of when the program goes without its clean-up (killed by SIGKILL, say).
#include "platform/process.hpp"

namespace zorv::platform {

/**
 * Remembers the process group that `leader` leads. Give it as `before_exec` of a spawn with
 * `own_process_group`, so the group is known before the child runs.
 */
void register_engine_group(pid_t leader);

/** Lets the groups forget a child that has ended but is not reaped yet (its id is still its own). */
void forget_engine_group(const Child& child);

/**
 * Spawns a tool the program waits for (ffmpeg, ffprobe, nvidia-smi): it leads its own group, which
 * is registered like an engine's, so it ends with the program however the program ends. Wait for
 * it with `wait_tied`.
 */
Result<Child> spawn_tied(SpawnOptions options);

/** Waits for a child of `spawn_tied` to end, lets the groups forget it, then reaps it. */
ExitStatus wait_tied(Child& child);

/** SIGKILL to every registered group whose leader has not been reaped (so its id is still its own). */
void kill_engine_groups();

}  // namespace zorv::platform
