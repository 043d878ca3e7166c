#include "commands/command_handlers.hpp"

namespace zorv {

Answer not_available_yet(const Invocation& inv) { return fail(std::string(inv.command) + " is not available yet"); }

}  // namespace zorv
