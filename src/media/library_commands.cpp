#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_paths(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_open_output_folder(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_delete_output(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_reveal(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_write_sidecar(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_read_sidecar(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_library(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_thumb(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_save_live_frame(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_discard_live_frame(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_list_workflows(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_read_workflow(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_read_workflow_rel(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_read_presets(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
