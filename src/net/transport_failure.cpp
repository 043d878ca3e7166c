#include "net/transport_failure.hpp"

#include <curl/curl.h>

#include <array>

#include "net/http_client.hpp"

namespace zorv::net {

std::string transport_failure_words(std::string_view client_error) {
  // `perform` begins every failure text with curl's own text for its code.
  const auto is = [&](CURLcode code) { return client_error.starts_with(curl_easy_strerror(code)); };
  if (is(CURLE_OPERATION_TIMEDOUT)) return "did not answer in time";
  if (is(CURLE_TOO_MANY_REDIRECTS)) return "redirects too many times";
  // A first address that is not https is refused before sending, so this is a redirect's.
  if (is(CURLE_UNSUPPORTED_PROTOCOL)) return "redirected to an address that is not https";
  if (client_error.starts_with(kBodyTooLargeText)) return "sent an answer larger than allowed";
  constexpr std::array kUntrusted = {CURLE_PEER_FAILED_VERIFICATION, CURLE_SSL_ISSUER_ERROR,
                                     CURLE_SSL_PINNEDPUBKEYNOTMATCH};
  for (auto code : kUntrusted)
    if (is(code)) return "is not trusted (its certificate failed the check)";
  return "could not be reached";
}

}  // namespace zorv::net
