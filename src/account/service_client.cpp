/*
 * Sends one request to the web service and turns the outcome into an answer. The base, the path
 * and the method are checked first, in that order, so a refused call ends before the transfer
 * starts.
 */
#include "account/service_client.hpp"

#include <array>
#include <string_view>

#include "core/text.hpp"
#include "net/http_client.hpp"
#include "net/service_address.hpp"
#include "net/transport_failure.hpp"
#include "shell/app_log.hpp"

namespace zorv::account {
namespace {

// Compared whole, so a path with a trailing slash or a query is unknown: "/api/auth/login/" is
// refused.
constexpr std::array<std::string_view, 3> kServicePaths = {"/api/auth/login", "/api/auth/register",
                                                           "/api/update/latest.json"};

bool is_service_path(std::string_view path) {
  for (auto known : kServicePaths)
    if (path == known) return true;
  return false;
}

}  // namespace

Answer service_request(const ServiceCall& call) {
  if (!net::is_allowed_service_base(call.base))
    return fail(FailureKind::refused, call.base, "The service address is not allowed.");
  if (!is_service_path(call.path)) return fail(FailureKind::invalid_input, call.path, "Unknown service path.");
  if (call.method != "GET" && call.method != "POST")
    return fail(FailureKind::invalid_input, call.method, "Unknown service method.");
  net::HttpRequest http;
  http.method = call.method;
  // Joined without a separator, because each known path brings its own leading slash.
  http.url = call.base + call.path;
  http.connect_timeout_ms = kServiceConnectTimeoutMs;
  http.timeout_ms = kServiceTimeoutMs;
  // Plain HTTP stays possible only for a base that is_plain_http recognises; for the others the
  // transfer is held to HTTPS.
  http.https_only = !net::is_plain_http(call.base);
  http.follow_redirects = false;  // a credential never follows a redirect elsewhere
  http.max_body_bytes = 1 << 20;  // account and update records are a few fields
  http.headers.push_back("Accept: application/json");
  if (call.body) {
    http.body = *call.body;
    http.headers.push_back("Content-Type: application/json");
  }
  if (call.token && !call.token->empty()) http.headers.push_back("Authorization: Bearer " + *call.token);
  auto response = net::perform(http);
  if (!response) {
    append_app_log("account: " + call.method + " " + call.path + " failed: " + response.failure().detail);
    return fail(response.kind(), http.url, "The service " + net::transport_failure_words(response.kind()) + ".");
  }
  // The JSON library throws by default when it serialises invalid UTF-8, so the body goes through
  // utf8_lossy before it is stored.
  return Json{{"status", response->status}, {"body", utf8_lossy(response->body)}};
}

}  // namespace zorv::account
