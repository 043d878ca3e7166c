/*
 * Turns a failure kind into the end of a sentence, which perform puts after the address and closes
 * with a full stop.
 */
#include "net/transport_failure.hpp"

namespace zorv::net {

std::string transport_failure_words(FailureKind kind) {
  switch (kind) {
    case FailureKind::timed_out:
      return "did not answer in time";
    case FailureKind::link_loop:
      return "redirects too many times";
    case FailureKind::unsupported:
      return "redirected to an address that is not https";
    case FailureKind::too_large:
      return "sent an answer larger than allowed";
    case FailureKind::untrusted:
      return "is not trusted (its certificate failed the check)";
    // Both cancelled and network end up here.
    default:
      return "could not be reached";
  }
}

}  // namespace zorv::net
