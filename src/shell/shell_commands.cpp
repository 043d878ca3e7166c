#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_applog(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_rtx_status(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_power_boost(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_gpu_mem(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_set_rendering(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
