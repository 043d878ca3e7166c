/*
 * Adapts commands to the account functions: each handler reads its arguments by name, and a
 * failure goes back as the command's answer.
 */
#include "keyring/account_secret.hpp"
#include "account/service_client.hpp"
#include "commands/command_handlers.hpp"

namespace zorv {

Answer cmd_service_request(Invocation& inv) {
  const auto& a = inv.args;
  return account::service_request(
      {a.text("base"), a.text("path"), a.text("method"), a.opt_text("body"), a.opt_text("token")});
}

Answer cmd_account_secret_store(Invocation& inv) {
  if (auto stored = account::store_account_secret(inv.args.text("token")); !stored) return stored.failure();
  return Json(true);
}

Answer cmd_account_secret_read(Invocation&) {
  auto token = account::read_account_secret();
  if (!token) return token.failure();
  // Having no token is a null answer, not a failure: the outer result says whether the read
  // worked, the inner optional whether there is a token.
  return *token ? Json(**token) : Json(nullptr);
}

}  // namespace zorv
