#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_native_start(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_native_stop(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
