#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_engine_start(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_engine_stop(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_engine_status(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_shared_model_paths(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_engine_health(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_engine_log_tail(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_ws_start(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_write_engine_packs(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
