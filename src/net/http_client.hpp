#pragma once
// One small wrapper around libcurl for every HTTP(S) request the program makes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace zorv::net {

struct FormPart {
  std::string name;
  std::string filename;      // empty: a plain field
  std::string content_type;  // empty: curl's default
  std::string data;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent when not empty, or when method is POST/PUT
  std::vector<FormPart> form;        // when not empty, a multipart/form-data body instead of `body`
  long connect_timeout_ms = 10000;
  long timeout_ms = 0;  // the whole transfer; 0: no limit
  // A transfer slower than this many bytes per second for this many seconds fails (stall detection).
  long low_speed_bytes = 0;
  long low_speed_seconds = 0;
  bool follow_redirects = false;
  int max_redirects = 5;
  bool https_only = false;        // refuse http, also on every redirect
  bool fresh_connection = false;  // a paid call: a new connection, never reused or resent
  bool no_proxy = true;           // the system's proxy settings are never used
  // A collected body longer than this fails the request (kind too_large) as soon as it is; each
  // caller sets what its answer can hold. A streamed body (on_body) is the caller's to bound.
  uint64_t max_body_bytes = 16 << 20;
  // Stream the body instead of collecting it; return false to abort the transfer.
  std::function<bool(std::string_view chunk)> on_body;
  // Called as data arrives: (bytes received so far, total or 0 when unknown). Return false to abort.
  std::function<bool(uint64_t now, uint64_t total)> on_progress;
  // Called with the status and the Content-Length (none when absent or unreadable) once a response
  // head of status 200 or above has arrived, so a caller can tell "no answer" from "answer cut short"
  // when the transfer then fails, or stop a body it has no room for before it arrives.
  std::function<void(long status, std::optional<uint64_t> content_length)> on_head;
  // Called when the transfer has ended, failed or not, if any byte of the request left the machine:
  // a paid call that failed without it was never taken.
  std::function<void()> on_request_sent;
};

struct HttpResponse {
  long status = 0;
  std::string body;                                          // empty when on_body streamed it
  std::vector<std::pair<std::string, std::string>> headers;  // of the last response, names lower-cased
  std::string effective_url;
  bool request_sent = false;  // whether any byte of the request left the machine

  std::optional<std::string> header(std::string_view lower_name) const;
};

/**
 * Performs the request. A transport failure (no connection, TLS, time-out, abort) answers its kind
 * about the address, libcurl's description as the detail; any HTTP status, also 4xx/5xx, is a response.
 */
Result<HttpResponse> perform(const HttpRequest& request);

/** Percent-encodes a text for a URL query value. */
std::string url_encode(std::string_view text);

}  // namespace zorv::net
