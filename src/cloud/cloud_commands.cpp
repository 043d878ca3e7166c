#include "cloud/cloud_keys.hpp"
#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_cloud_key(Invocation& inv) {
  auto connected = cloud::connect_cloud_key(inv.state, inv.args.text("key"));
  if (!connected) return connected.failure();
  return Json(*connected);
}

Answer cmd_cloud_video_key(Invocation& inv) {
  auto connected = cloud::connect_video_key(inv.state, inv.args.text("key"));
  if (!connected) return connected.failure();
  return Json(*connected);
}

Answer cmd_cloud_generate(Invocation& inv) { return not_available_yet(inv); }
Answer cmd_cloud_generate_video(Invocation& inv) { return not_available_yet(inv); }

}  // namespace zorv
