#include "keyring/account_secret.hpp"

#include <libsecret/secret.h>

namespace zorv::account {
namespace {

const SecretSchema* account_schema() {
  static const SecretSchema schema = {
      "com.quillonhouse.zorvtolvane.Account",
      SECRET_SCHEMA_NONE,
      {{"kind", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

constexpr const char* kKind = "service-token";

Failure keyring_failure(GError* error) {
  std::string text = "The desktop keyring is not available";
  if (error) {
    text += std::string(": ") + error->message;
    g_error_free(error);
  }
  return fail(text + ".");
}

}  // namespace

Result<void> store_account_secret(const std::string& token) {
  GError* error = nullptr;
  if (token.empty()) {
    secret_password_clear_sync(account_schema(), nullptr, &error, "kind", kKind, nullptr);
  } else {
    secret_password_store_sync(account_schema(), SECRET_COLLECTION_DEFAULT, "Tolvane account", token.c_str(), nullptr,
                               &error, "kind", kKind, nullptr);
  }
  if (error) return keyring_failure(error);
  return {};
}

Result<std::optional<std::string>> read_account_secret() {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(account_schema(), nullptr, &error, "kind", kKind, nullptr);
  if (error) return keyring_failure(error);
  if (!secret) return std::optional<std::string>();
  std::string token(secret);
  secret_password_free(secret);
  return std::optional<std::string>(std::move(token));
}

}  // namespace zorv::account
