/*
 * Keeps one token in the Secret Service through libsecret's blocking calls. Storing, clearing and
 * looking up share one schema and one "kind" value, so they all reach the same item and a new
 * token replaces the old one. A GError from any of them is turned into a Failure and freed in one
 * place.
 */
#include "keyring/account_secret.hpp"

#include <libsecret/secret.h>

namespace zorv::account {
namespace {

// Static, so the pointer stays valid after the return; the entry with a null name ends the
// attribute list.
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

// No bus, or a bus with no Secret Service on it: the common case on a desktop without a keyring.
bool no_keyring_running(const GError* error) {
  if (error->domain == G_IO_ERROR) return true;  // the session bus itself cannot be reached
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_SERVER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_FILE_NOT_FOUND);
}

// The keyring's own wording goes to the app log only.
Failure keyring_failure(GError* error) {
  // The error is sorted and its message copied before g_error_free releases both.
  Failure failure =
      no_keyring_running(error)
          ? fail(FailureKind::unsupported, "Secret Service",
                 "No desktop keyring (Secret Service) is running: the sign-in lasts until the studio closes.")
          : fail(FailureKind::refused, "Secret Service", "The desktop keyring refused to keep the sign-in.");
  failure.detail = error->message;
  g_error_free(error);
  return failure;
}

}  // namespace

Result<void> store_account_secret(const std::string& token) {
  GError* error = nullptr;
  // Clearing when nothing is stored returns false without setting an error, so success is judged
  // by the error alone and signing out twice is fine.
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
  // Null without an error means that no item matched, which is an answer and not a failure.
  if (!secret) return std::optional<std::string>();
  std::string token(secret);
  // Frees libsecret's own buffer, wiping it first; the token was copied out before.
  secret_password_free(secret);
  return std::optional<std::string>(std::move(token));
}

}  // namespace zorv::account
