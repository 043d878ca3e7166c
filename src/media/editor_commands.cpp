#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_editor_pick(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_editor_probe(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_export_video(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_editor_read_text(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_editor_write_text(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_editor_export(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_editor_export_cancel(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_concat_videos(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
