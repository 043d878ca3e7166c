#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_setup_state(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_root_check(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_set_root(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_caption_model_ready(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_scan_models(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_setup_runtime(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_setup_ffmpeg(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_setup_model(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
