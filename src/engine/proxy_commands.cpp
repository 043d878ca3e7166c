#include <chrono>

#include "commands/command_handlers.hpp"
#include "engine/engine_proxy.hpp"

namespace zorv {

using std::chrono::seconds;

Answer cmd_engine_get(Invocation& inv) {
  return engine_exchange({ENGINE_PORT, "GET", inv.args.text("path"), {}, {}, seconds(60)});
}

Answer cmd_engine_post(Invocation& inv) {
  return engine_exchange(json_post(ENGINE_PORT, inv.args.text("path"), inv.args.text("json"), seconds(120)));
}

Answer cmd_engine_upload(Invocation& inv) {
  return engine_upload_image(inv.args.text("name"), inv.args.text("dataB64"));
}

Answer cmd_native_get(Invocation& inv) {
  return engine_exchange({NATIVE_ENGINE_PORT, "GET", inv.args.text("path"), {}, {}, seconds(30)});
}

Answer cmd_native_post(Invocation& inv) {
  return engine_exchange(json_post(NATIVE_ENGINE_PORT, inv.args.text("path"), inv.args.text("json"), seconds(30)));
}

}  // namespace zorv
