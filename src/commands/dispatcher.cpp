/*
 * Takes a call from its name to its answer. invoke_handler finds the row and posts a closure to
 * the worker that its Runs value asks for. There run_command reads the payload, then the
 * arguments, then calls the handler, turning exceptions into failures; logged records any detail
 * before the responder answers.
 */
#include "commands/dispatcher.hpp"

#include <exception>
#include <utility>

#include "commands/command_table.hpp"
#include "core/elastic_pool.hpp"
#include "core/serial_worker.hpp"
#include "shell/app_log.hpp"

namespace zorv {

Answer run_command(const Command& command, Call& call, AppState& state, AppHandle& app) {
  try {
    // read_payload must run before read_args, because it fills the payload that read_args looks
    // in.
    if (auto read_payload = std::exchange(call.read_payload, nullptr)) {
      if (auto read = read_payload(call); !read) return read.failure();
    }
    auto args = read_args(call, command.name, command.args);
    if (!args) return args.failure();
    Invocation inv{command.name, *args, state, app};
    return command.handler(inv);
  } catch (const Json::parse_error& e) {
    Failure failure =
        fail(FailureKind::invalid_input, command.name,
             std::string(command.name) + " read text that is not valid JSON (byte " + std::to_string(e.byte) + ").");
    failure.detail = e.what();
    return failure;
  } catch (const std::exception& e) {
    // A library's own wording ("[json.exception.type_error.302] ...") is for the log, not the user.
    Failure failure = fail(FailureKind::other, command.name,
                           std::string(command.name) + " failed unexpectedly; the app log has the details.");
    failure.detail = e.what();
    return failure;
  } catch (...) {
    return fail(FailureKind::other, command.name, std::string(command.name) + " failed");
  }
}

namespace {

// The system's own wording of a failure goes to the app log, never into the answer.
Answer logged(std::string_view command, Answer answer) {
  if (!answer && !answer.failure().detail.empty())
    append_app_log(std::string(command) + ": " + answer.error() + " (" + answer.failure().detail + ")");
  return answer;
}

}  // namespace

bool invoke_handler(Call call, const Responder& responder, AppState& state, AppHandle& app) {
  const Command* command = find_command(call.name);
  // Nothing is answered for an unknown name; false leaves that to the caller.
  if (!command) return false;
  // The closure owns the call but only refers to state and app, so both must outlive the queued
  // work.
  auto run = [command, call = std::move(call), responder, &state, &app]() mutable {
    responder.answer(logged(command->name, run_command(*command, call, state, app)));
  };
  if (command->runs == Runs::Serial) {
    serial_worker().post(std::move(run));
    return true;
  }
  if (command->runs == Runs::SerialStart) {
    serial_worker().post([run = std::move(run)]() mutable { blocking_pool().post(std::move(run)); });
    return true;
  }
  // Task and TaskPool are both posted here.
  task_pool().post(std::move(run));
  return true;
}

}  // namespace zorv
