#include <chrono>

#include "commands/command_handlers.hpp"
#include "engine/engine_proxy.hpp"
#include "media/output_folder.hpp"
#include "platform/port_probe.hpp"
#include "shell/locators.hpp"
#include "shell/stale_temp_files.hpp"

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

namespace {

// A standalone engine killed mid-job cannot remove its partial result; once its port is closed no
// engine writes into the output tree, so every partial there is left over. Only a job's request
// looks: health polls fail on every start.
Answer native_exchange(const EngineRequest& request) {
  auto answer = engine_exchange(request);
  if (!answer && request.path.starts_with("/v1/jobs") && !platform::loopback_port_open(NATIVE_ENGINE_PORT))
    if (auto backend = backend_dir()) remove_engine_partials(engine_output_dir(*backend));
  return answer;
}

}  // namespace

Answer cmd_native_get(Invocation& inv) {
  return native_exchange({NATIVE_ENGINE_PORT, "GET", inv.args.text("path"), {}, {}, seconds(30)});
}

Answer cmd_native_post(Invocation& inv) {
  return native_exchange(json_post(NATIVE_ENGINE_PORT, inv.args.text("path"), inv.args.text("json"), seconds(30)));
}

}  // namespace zorv
