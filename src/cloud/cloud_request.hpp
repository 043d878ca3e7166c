#pragma once
// Sending one request to a cloud service: once, on a connection of its own, never resent, with the
// three outcomes the cloud commands word differently.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "net/http_client.hpp"

namespace zorv::cloud {

enum class Reply {
  NoHead,    // nothing came back: connection, TLS, name failure or time-out before the head
  CutShort,  // a head came back but the body did not arrive whole
  Complete,
};

struct CloudReply {
  Reply reply = Reply::NoHead;
  long status = 0;
  std::string body;
  bool sent = false;                         // whether any byte of the request left the machine
  FailureKind failure = FailureKind::other;  // why the transfer failed, when it did: timed out, network...
  std::chrono::seconds retry_after{0};       // the service's Retry-After, in seconds or as a date; 0 when none

  bool success() const { return status >= 200 && status <= 299; }
  /** Cut short because the body went past the request's limit. */
  bool too_large() const { return failure == FailureKind::too_large; }
  /**
   * The whole body parsed as JSON; otherwise `unreadable`, of the transfer's kind when the body did
   * not arrive whole.
   */
  Result<nlohmann::json> json(Failure unreadable) const;
};

/** Sends the request once over https on a fresh connection; a transport failure is never retried. */
CloudReply send_once(net::HttpRequest request);

/** The "authorization: Bearer <key>" header line both services take. */
std::string authorization_header(const std::string& key);

}  // namespace zorv::cloud
