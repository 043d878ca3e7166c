#pragma once
// The engines' process groups, killed when the program ends: the Linux stand-in for tying each
// engine to a kill-on-close job. An engine released from its managed slot is still in here.
// A small watchdog process, forked once, holds the other end of a pipe and kills the groups it was
// told of when the program goes without its clean-up (killed by SIGKILL, say).
#include "platform/process.hpp"

namespace zorv::platform {

/**
 * Forks the watchdog unless it runs. The first spawn does it too; called at start, the fork copies a
 * small program instead of one holding a web view.
 */
void start_engine_watchdog();

/** Lets the groups forget a child that has ended but is not reaped yet (its id is still its own). */
void forget_engine_group(const Child& child);

/**
 * Spawns an engine or a tool (ffmpeg, ffprobe, nvidia-smi) as the leader of its own group, registered
 * before its program runs, so it ends with the program however the program ends. Wait for a tool
 * with `wait_tied`.
 */
Result<Child> spawn_tied(SpawnOptions options);

/** Waits for a child of `spawn_tied` to end, lets the groups forget it, then reaps it. */
ExitStatus wait_tied(Child& child);

/** SIGKILL to every registered group whose leader has not been reaped (so its id is still its own). */
void kill_engine_groups();

}  // namespace zorv::platform
