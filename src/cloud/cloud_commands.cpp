#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_cloud_key(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_cloud_video_key(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_cloud_generate(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_cloud_generate_video(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
