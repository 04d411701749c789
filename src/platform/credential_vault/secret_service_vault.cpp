// Secret Service items through libsecret: the lock check, storing as UTF-8 text, and strict
// reading of the raw bytes back.
#include "platform/credential_vault/secret_service_vault.hpp"

#include <libsecret/secret.h>

#include <memory>

#include "common/glib_ptr.hpp"
#include "platform/credential_vault/secret_text.hpp"

namespace velmor::platform {
namespace {

using common::ErrorPtr;
using common::FreeWith;
using common::ObjectPtr;
using HashTablePtr = std::unique_ptr<GHashTable, FreeWith<g_hash_table_unref>>;
using ValuePtr = std::unique_ptr<SecretValue, FreeWith<secret_value_unref>>;

struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// Matches items by their attributes only, so an item another program stored under the same
// service and account is found too.
const SecretSchema* entry_schema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.velmor.app.Credential";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

HashTablePtr entry_attributes(const std::string& service, std::string_view entry) {
    HashTablePtr attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(service.c_str()));
    g_hash_table_insert(attributes.get(), g_strdup("account"),
                        g_strndup(entry.data(), entry.size()));
    return attributes;
}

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

// Calls one method of the Secret Service directly, never starting a service on the bus.
std::expected<common::VariantPtr, CredentialError> call_service(
    SecretService* service, const char* path, const char* interface, const char* method,
    GVariant* arguments, const GVariantType* reply_type) {
    GError* raw = nullptr;
    common::VariantPtr reply(g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
        g_dbus_proxy_get_name(G_DBUS_PROXY(service)), path, interface, method, arguments,
        reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &raw));
    ErrorPtr error(raw);
    if (error) return std::unexpected(error_from(error.get()));
    return reply;
}

// Fails when the default collection is locked (a service without a default passes). Alias and
// lock state are read from the service on every call rather than from a proxy's cached
// properties, which may lag behind a lock made by someone else; neither read can open a prompt.
std::expected<void, CredentialError> refuse_locked_default(SecretService* service) {
    auto alias = call_service(service, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                              "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"));
    if (!alias) return std::unexpected(alias.error());
    const gchar* path = nullptr;
    g_variant_get(alias->get(), "(&o)", &path);
    if (std::string_view(path) == "/") return {};
    auto locked = call_service(service, path, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                               G_VARIANT_TYPE("(v)"));
    if (!locked) return std::unexpected(locked.error());
    common::VariantPtr value(g_variant_get_child_value(locked->get(), 0));
    common::VariantPtr flag(g_variant_get_variant(value.get()));
    if (!g_variant_is_of_type(flag.get(), G_VARIANT_TYPE_BOOLEAN) ||
        g_variant_get_boolean(flag.get())) {
        return std::unexpected(storage_unavailable("the default collection is locked"));
    }
    return {};
}

// The service, once it is known that its default collection is not locked: every call starts
// here, before anything that could prompt.
std::expected<ObjectPtr<SecretService>, CredentialError> checked_service() {
    auto service = connect();
    if (!service) return std::unexpected(service.error());
    if (auto unlocked = refuse_locked_default(service->get()); !unlocked) {
        return std::unexpected(unlocked.error());
    }
    return service;
}

}  // namespace

std::expected<void, CredentialError> SecretServiceVault::write(std::string_view entry,
                                                               std::string_view secret) {
    if (!is_utf8(secret)) return std::unexpected(bad_secret());
    auto checked = checked_service();
    if (!checked) return std::unexpected(checked.error());
    SecretService* service = checked->get();

    GError* raw = nullptr;
    ObjectPtr<SecretCollection> target(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    ErrorPtr error(raw);
    if (error) return std::unexpected(error_from(error.get()));
    // Storing into the default alias without a collection behind it would create one, which asks
    // for a password.
    if (!target) return std::unexpected(storage_unavailable("there is no default collection"));

    const std::string label = std::string(entry) + "." + service_;
    const auto attributes = entry_attributes(service_, entry);
    // libsecret copies the secret into its own memory, which it clears when the value is freed.
    ValuePtr value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    // Creating the item in the collection itself, unlike the password store calls, never turns a
    // collection locked since the check into an unlock prompt: it only fails.
    ObjectPtr<SecretItem> item(secret_item_create_sync(target.get(), entry_schema(),
                                                       attributes.get(), label.c_str(), value.get(),
                                                       SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
    error.reset(raw);
    if (error) return std::unexpected(error_from(error.get()));
    if (!item) return std::unexpected(storage_failure("the item was not created"));
    return {};
}

std::expected<SecretString, CredentialError> SecretServiceVault::read(std::string_view entry) {
    auto checked = checked_service();
    if (!checked) return std::unexpected(checked.error());
    SecretService* service = checked->get();
    const auto attributes = entry_attributes(service_, entry);
    GError* raw = nullptr;
    // Without SECRET_SEARCH_UNLOCK nothing here can prompt; locked items come back without their
    // secrets and are told apart below.
    ItemListPtr items(secret_service_search_sync(
        service, entry_schema(), attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &raw));
    ErrorPtr error(raw);
    if (error) return std::unexpected(error_from(error.get()));

    // Several items can match when another program stored one too: the newest wins.
    SecretItem* chosen = nullptr;
    bool any_locked = false;
    for (GList* node = items.get(); node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) {
            any_locked = true;
        } else if (chosen == nullptr ||
                   secret_item_get_modified(item) > secret_item_get_modified(chosen)) {
            chosen = item;
        }
    }
    if (chosen == nullptr) {
        if (any_locked)
            return std::unexpected(storage_unavailable("the entry's collection is locked"));
        return std::unexpected(entry_missing());
    }
    ValuePtr value(secret_item_get_secret(chosen));
    if (!value) return std::unexpected(storage_failure("the secret could not be loaded"));
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    const std::string_view secret(bytes, length);
    if (!is_utf8(secret)) return std::unexpected(bad_secret());
    return SecretString(secret);
}

std::expected<void, CredentialError> SecretServiceVault::remove(std::string_view entry) {
    auto checked = checked_service();
    if (!checked) return std::unexpected(checked.error());
    SecretService* service = checked->get();
    const auto attributes = entry_attributes(service_, entry);
    GError* raw = nullptr;
    // Removes only unlocked items, so it never prompts.
    const gboolean removed =
        secret_service_clear_sync(service, entry_schema(), attributes.get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (error) return std::unexpected(error_from(error.get()));
    if (!removed) return std::unexpected(entry_missing());
    return {};
}

}  // namespace velmor::platform
