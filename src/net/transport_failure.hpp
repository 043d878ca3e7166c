#pragma once
// What a failed transfer was, in words a user can act on; the client's own text goes to the log.
#include <string>

#include "core/failure.hpp"

namespace zorv::net {

/**
 * For the kind of a failure of `perform`: "did not answer in time", "redirects too many times",
 * "redirected to an address that is not https", "sent an answer larger than allowed", "is not trusted
 * (its certificate failed the check)" or "could not be reached", to follow the name of whoever was asked.
 */
std::string transport_failure_words(FailureKind kind);

}  // namespace zorv::net
