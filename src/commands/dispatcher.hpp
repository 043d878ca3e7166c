#pragma once
// Every call from the page arrives here on the event-loop thread.
#include "commands/app_handle.hpp"
#include "commands/call.hpp"
#include "commands/command_table.hpp"
#include "shell/app_state.hpp"

namespace zorv {

/**
 * Matches the name and hands the call on, never running a body on this thread: synchronous bodies
 * go to the serial worker (one at a time, in call order), asynchronous ones to the task pool. Either
 * reads the arguments first (from the page's text when the call still holds it) and answers their errors.
 * Answers false, without answering the call, when the name is no command: the shell then answers
 * "Command <name> not found".
 */
/**
 * Reads the arguments and runs the body: the one boundary where a body's exception becomes a failure,
 * its library wording kept for the app log, so none reaches a worker's loop.
 */
Answer run_command(const Command& command, Call& call, AppState& state, AppHandle& app);

bool invoke_handler(Call call, const Responder& responder, AppState& state, AppHandle& app);

}  // namespace zorv
