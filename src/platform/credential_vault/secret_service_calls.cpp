// Direct Secret Service calls on libsecret's connection: the lock state read from the service on
// every call, and GIO's and the service's errors turned into credential errors.
#include "platform/credential_vault/secret_service_calls.hpp"

namespace velmor::platform::secret_service {

using common::ErrorPtr;
using common::ObjectPtr;
using common::VariantPtr;

// No service on the bus, no bus (GIO's own errors), or a collection that turned locked are all
// "unavailable": the storage cannot be reached right now. Everything else, a D-Bus error GIO does
// not know among it, is the service's own failure.
CredentialError error_from(const GError* error) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
        (error->domain == G_IO_ERROR && error->code != G_IO_ERROR_DBUS_ERROR)) {
        return storage_unavailable(error->message);
    }
    return storage_failure(error->message);
}

std::expected<ObjectPtr<SecretService>, CredentialError> connect() {
    GError* raw = nullptr;
    ObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw));
    ErrorPtr error(raw);
    if (error) return std::unexpected(storage_unavailable(error->message));
    return service;
}

std::expected<VariantPtr, CredentialError> call_service(SecretService* service, const char* path,
                                                        const char* interface, const char* method,
                                                        GVariant* arguments,
                                                        const GVariantType* reply_type) {
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
        g_dbus_proxy_get_name(G_DBUS_PROXY(service)), path, interface, method, arguments,
        reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &raw));
    ErrorPtr error(raw);
    if (error) return std::unexpected(error_from(error.get()));
    return reply;
}

// Alias and lock state are read from the service on every call rather than from a proxy's cached
// properties, which may lag behind a lock made by someone else.
std::expected<std::optional<std::string>, CredentialError> locked_default_collection(
    SecretService* service) {
    auto alias = call_service(service, service_path, service_interface, "ReadAlias",
                              g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"));
    if (!alias) return std::unexpected(alias.error());
    const gchar* path = nullptr;
    g_variant_get(alias->get(), "(&o)", &path);
    if (std::string_view(path) == "/") return std::nullopt;
    auto locked = call_service(service, path, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                               G_VARIANT_TYPE("(v)"));
    if (!locked) return std::unexpected(locked.error());
    VariantPtr value(g_variant_get_child_value(locked->get(), 0));
    VariantPtr flag(g_variant_get_variant(value.get()));
    // A state that is not a boolean is taken as locked: nothing is stored on a guess.
    if (g_variant_is_of_type(flag.get(), G_VARIANT_TYPE_BOOLEAN) &&
        !g_variant_get_boolean(flag.get())) {
        return std::nullopt;
    }
    return std::string(path);
}

}  // namespace velmor::platform::secret_service
