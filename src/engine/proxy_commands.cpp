#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_engine_get(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_engine_post(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_engine_upload(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_native_get(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_native_post(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
