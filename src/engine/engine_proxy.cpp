#include "engine/engine_proxy.hpp"

#include "core/text.hpp"
#include "engine/body_text.hpp"
#include "engine/engine_url.hpp"
#include "engine/multipart_form.hpp"
#include "net/http_client.hpp"
#include "shell/app_log.hpp"
#include "shell/app_state.hpp"

namespace zorv {
namespace {

// What an engine's answer may hold, by what was asked: a health or stats record is a few fields;
// node descriptions and histories grow with the engine's nodes and outputs; files it serves
// (pictures, clips) are media. Everything else is a job record or an acknowledgement.
struct AnswerLimit {
  std::string_view path;
  uint64_t bytes;
};
constexpr AnswerLimit kAnswerLimits[] = {
    {"/v1/health", 64 << 10}, {"/system_stats", 64 << 10}, {"/object_info", 64 << 20},
    {"/history", 16 << 20},   {"/view", 1ull << 30},
};
constexpr uint64_t kOtherAnswerLimit = 1 << 20;

uint64_t answer_limit(std::string_view path) {
  for (const auto& limit : kAnswerLimits)
    if (path.starts_with(limit.path)) return limit.bytes;
  return kOtherAnswerLimit;
}

}  // namespace

Answer engine_exchange(const EngineRequest& request) {
  auto url = engine_url(request.port, request.path);
  if (!url) return url.failure();
  net::HttpRequest http;
  http.method = request.method;
  http.url = *url;
  http.headers = request.headers;
  http.body = request.body;
  const long limit_ms = static_cast<long>(request.timeout.count()) * 1000;
  http.timeout_ms = limit_ms;
  http.connect_timeout_ms = limit_ms;  // the one limit runs from the start to the end of the body
  http.follow_redirects = false;
  http.no_proxy = true;
  http.fresh_connection = true;
  http.max_body_bytes = answer_limit(request.path);
  // A failure once the response head is in is a failure of the body, not of the send.
  bool head_arrived = false;
  http.on_head = [&](long, std::optional<uint64_t>) { head_arrived = true; };
  auto response = net::perform(http);
  if (!response) {
    // Never half an answer: a body beyond its limit is a failure that says so.
    if (response.kind() == FailureKind::too_large) {
      append_app_log("The engine's answer to " + request.path + " was cut off at " + size_text(http.max_body_bytes));
      return fail(FailureKind::too_large, request.path,
                  "The engine's answer is larger than the " + size_text(http.max_body_bytes) + " the studio accepts.");
    }
    // An engine that takes longer than the limit must read as slow, not as unreachable; the
    // transfer's own wording goes to the app log only.
    const bool timed_out = response.kind() == FailureKind::timed_out;
    Failure failure = timed_out ? fail(FailureKind::timed_out, *url) : fail(FailureKind::engine_lost, "");
    failure.item = *url;
    failure.detail = (head_arrived ? "the answer broke off: " : "no answer: ") + response.failure().detail;
    return failure;
  }
  Json reply = Json::object();
  reply["status"] = static_cast<uint16_t>(response->status);
  reply["body"] = response_body_text(response->body, response->header("content-type"));
  return reply;
}

EngineRequest json_post(int port, std::string path, std::string json, std::chrono::seconds timeout) {
  return {port, "POST", std::move(path), {"Content-Type: application/json"}, std::move(json), timeout};
}

Answer engine_upload_image(const std::string& name, const std::string& bytes) {
  auto form = image_upload_form(name, bytes);
  return engine_exchange({ENGINE_PORT,
                          "POST",
                          "/upload/image",
                          {"Content-Type: " + form.content_type},
                          std::move(form.body),
                          std::chrono::seconds(120)});
}

}  // namespace zorv
