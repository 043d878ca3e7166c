#pragma once
// The account's token in the desktop's Secret Service, so it is never written to a file in clear.
// Without a reachable keyring both calls fail and the page keeps the token in memory only.
#include <optional>
#include <string>

#include "core/result.hpp"

namespace zorv::account {

/** Stores the token; the empty text removes it. */
Result<void> store_account_secret(const std::string& token);

/** The stored token, or none when the keyring holds none. */
Result<std::optional<std::string>> read_account_secret();

}  // namespace zorv::account
