#pragma once
// The page's requests to the maker's web service (sign-in, account creation, update manifest),
// sent from here so the service needs no cross-origin answers and the page's content policy
// stays closed to outside hosts.
#include <optional>
#include <string>

#include "commands/call.hpp"

namespace zorv::account {

inline constexpr long kServiceConnectTimeoutMs = 10000;
inline constexpr long kServiceTimeoutMs = 20000;

struct ServiceCall {
  std::string base;    // the service address, checked by the same rule as the page's setting
  std::string path;    // one of the service's three paths
  std::string method;  // "GET" or "POST"
  std::optional<std::string> body;
  std::optional<std::string> token;  // sent as a bearer token when not empty
};

/** Answers {status, body} for any HTTP status; when no answer came, says why in words (the detail goes to the log). */
Answer service_request(const ServiceCall& call);

}  // namespace zorv::account
