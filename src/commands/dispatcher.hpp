#pragma once
// Every call from the page arrives here on the event-loop thread.
#include "commands/app_handle.hpp"
#include "commands/call.hpp"
#include "shell/app_state.hpp"

namespace zorv {

/**
 * Matches the name, reads the arguments and runs the body: synchronous bodies now, on this thread;
 * asynchronous ones on the task pool (their argument errors are answered from the task).
 * Answers false, without answering the call, when the name is no command: the shell then answers
 * "Command <name> not found".
 */
bool invoke_handler(Call call, const Responder& responder, AppState& state, AppHandle& app);

}  // namespace zorv
