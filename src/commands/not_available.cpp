/*
 * Answers a command with an unsupported failure that names the command.
 */
#include "commands/command_handlers.hpp"

namespace zorv {

Answer not_available_yet(const Invocation& inv) {
  return fail(FailureKind::unsupported, inv.command, std::string(inv.command) + " is not available yet");
}

}  // namespace zorv
