#include <chrono>

#include "commands/command_handlers.hpp"
#include "engine/engine_proxy.hpp"
#include "engine/native_engine.hpp"
#include "engine/native_port.hpp"
#include "platform/port_probe.hpp"

namespace zorv {

using std::chrono::seconds;

Answer cmd_engine_get(Invocation& inv) {
  return engine_exchange({ENGINE_PORT, "GET", inv.args.text("path"), {}, {}, seconds(60)});
}

Answer cmd_engine_post(Invocation& inv) {
  return engine_exchange(json_post(ENGINE_PORT, inv.args.text("path"), inv.args.text("json"), seconds(120)));
}

Answer cmd_engine_upload(Invocation& inv) { return engine_upload_image(inv.args.text("name"), inv.args.bytes("data")); }

namespace {

// The engine answers its health at once, busy or not: one that takes longer than this has stopped
// answering, and the page must hear so within seconds, not after a job request's limit.
constexpr seconds kNativeHealthLimit{5};
constexpr seconds kNativeLimit{30};

seconds native_limit(const std::string& path) { return path == "/v1/health" ? kNativeHealthLimit : kNativeLimit; }

// A standalone engine killed mid-job cannot remove its partial result, and a tool it started may still
// be writing one. Only a job's request looks: health polls fail on every start.
void after_port_closed(NativeEngine& engine, const EngineRequest& request) {
  if (request.path.starts_with("/v1/jobs") && !platform::loopback_port_open(NATIVE_ENGINE_PORT))
    native_engine_gone(engine);
}

// Nothing, neither the request nor the secret, goes to a listener this studio did not start.
Answer native_exchange(NativeEngine& engine, const EngineRequest& request) {
  if (!own_engine_listens(engine)) {
    if (platform::loopback_port_open(NATIVE_ENGINE_PORT)) return native_port_taken();
    after_port_closed(engine, request);
    Failure down = fail(FailureKind::engine_lost, "");
    down.detail = "nothing of this studio's listens on 127.0.0.1:" + std::to_string(NATIVE_ENGINE_PORT);
    return down;
  }
  auto answer = engine_exchange(request);
  if (!answer) after_port_closed(engine, request);
  return answer;
}

}  // namespace

Answer cmd_native_get(Invocation& inv) {
  auto& engine = inv.state.native_engine;
  const auto path = inv.args.text("path");
  return native_exchange(engine, {NATIVE_ENGINE_PORT, "GET", path, {native_authorization()}, {}, native_limit(path)});
}

Answer cmd_native_post(Invocation& inv) {
  auto& engine = inv.state.native_engine;
  auto request = json_post(NATIVE_ENGINE_PORT, inv.args.text("path"), inv.args.text("json"), kNativeLimit);
  request.headers.push_back(native_authorization());
  return native_exchange(engine, request);
}

}  // namespace zorv
