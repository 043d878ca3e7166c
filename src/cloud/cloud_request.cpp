/*
 * Performs one HTTP request for the cloud calls and records how far it got. Callbacks note when
 * the request went out and when the response's head arrived, so a failed transfer can still be
 * told apart as having no head or being cut short after one. The JSON reader then parses the body
 * of a complete reply only.
 */
#include "cloud/cloud_request.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <optional>

#include "net/json_answer.hpp"

namespace zorv::cloud {
namespace {

constexpr long long kLongestRetryAfterSeconds = 24 * 3600;

// Retry-After: whole seconds, or an HTTP date; anything else, or a past date, is none.
std::chrono::seconds retry_after_seconds(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::chrono::seconds(0);
  long long seconds = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), seconds);
  if (ec != std::errc() || end != value->data() + value->size()) {
    const time_t when = curl_getdate(value->c_str(), nullptr);
    // curl_getdate answers -1 for text that is no date, which gives 0. A date 90 seconds ahead
    // gives 90, a past one turns negative and is clamped to 0, and a wait above 86400 becomes
    // 86400.
    seconds = when < 0 ? 0 : static_cast<long long>(when - std::time(nullptr));
  }
  return std::chrono::seconds(std::clamp(seconds, 0LL, kLongestRetryAfterSeconds));
}

}  // namespace

CloudReply send_once(net::HttpRequest request) {
  // The request is this function's own copy, so these settings override the caller's values
  // without changing its object.
  request.https_only = true;
  request.fresh_connection = true;
  request.follow_redirects = false;
  // Stays 0 until a head arrives; the failure branch below relies on that.
  long head_status = 0;
  request.on_head = [&](long status, std::optional<uint64_t>) { head_status = status; };
  CloudReply reply;
  request.on_request_sent = [&] { reply.sent = true; };
  auto response = net::perform(request);
  reply.status = head_status;
  if (response.ok()) {
    reply.reply = Reply::Complete;
    reply.status = response->status;
    reply.body = std::move(response->body);
    reply.retry_after = retry_after_seconds(response->header("retry-after"));
  } else {
    reply.reply = head_status == 0 ? Reply::NoHead : Reply::CutShort;
    reply.failure = response.kind();
  }
  return reply;
}

Result<nlohmann::json> CloudReply::json(Failure unreadable) const {
  if (reply != Reply::Complete) {
    unreadable.kind = failure;  // cut short: timed out or broken off, not unreadable
    return unreadable;
  }
  return net::read_json_answer(body, std::move(unreadable));
}

std::string authorization_header(const std::string& key) { return "authorization: Bearer " + key; }

}  // namespace zorv::cloud
