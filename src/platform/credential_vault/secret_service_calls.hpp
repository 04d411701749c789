// The Secret Service calls the vault makes itself on the service's bus connection, beside
// libsecret's: connecting, one method call, the wording of failures and the default collection's
// lock state.
#pragma once

#include <libsecret/secret.h>

#include <expected>
#include <optional>
#include <string>

#include "common/glib_ptr.hpp"
#include "platform/credential_vault/credential_vault.hpp"

namespace velmor::platform::secret_service {

inline constexpr const char* service_path = "/org/freedesktop/secrets";
inline constexpr const char* service_interface = "org.freedesktop.Secret.Service";

// The error a failed call reports: StorageUnavailable when the storage cannot be reached right now,
// StorageFailure for the service's own errors.
CredentialError error_from(const GError* error);

// libsecret's shared service proxy, without loading anything that could prompt.
std::expected<common::ObjectPtr<SecretService>, CredentialError> connect();

// Any thread; waits on the caller's thread. Calls one method of the Secret Service directly,
// never starting a service on the bus.
std::expected<common::VariantPtr, CredentialError> call_service(
    SecretService* service, const char* path, const char* interface, const char* method,
    GVariant* arguments, const GVariantType* reply_type);

// Any thread. The object path of the default collection when it is locked; none when it is
// unlocked or there is no default collection. Neither read can open a prompt.
std::expected<std::optional<std::string>, CredentialError> locked_default_collection(
    SecretService* service);

}  // namespace velmor::platform::secret_service
