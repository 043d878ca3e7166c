/*
 * Connects the cloud commands to the key store and the generators. The key commands put a key into
 * the shared state, and the generate commands pass that same state on with the job's arguments.
 */
#include "cloud/cloud_keys.hpp"
#include "cloud/ltx_video.hpp"
#include "cloud/openai_images.hpp"
#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_cloud_key(Invocation& inv) {
  auto connected = cloud::connect_key(inv.state, CloudService::Images, inv.args.text("key"));
  if (!connected) return connected.failure();
  // True when a key is now held; a blank argument empties the slot and answers false.
  return Json(*connected);
}

Answer cmd_cloud_video_key(Invocation& inv) {
  auto connected = cloud::connect_key(inv.state, CloudService::Video, inv.args.text("key"));
  if (!connected) return connected.failure();
  return Json(*connected);
}

Answer cmd_cloud_generate(Invocation& inv) {
  const auto& a = inv.args;
  return cloud::generate_cloud_image(inv.state, {a.text("prompt"), a.text("size"), a.text("project")});
}

Answer cmd_cloud_generate_video(Invocation& inv) {
  const auto& a = inv.args;
  // Filled by position, so the order must match the request's fields; only the image may be
  // absent.
  return cloud::generate_cloud_video(inv.state, {a.text("prompt"), a.u32("seconds"), a.text("model"),
                                                 a.text("resolution"), a.text("project"), a.opt_text("image")});
}

}  // namespace zorv
