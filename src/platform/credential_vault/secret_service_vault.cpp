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

// No service on the bus, no bus, or a collection that turned locked are all "unavailable": the
// storage cannot be reached right now. Everything else is the service's own failure.
CredentialError error_from(const GError* error) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
        error->domain == G_IO_ERROR) {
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

// The default collection, read without unlocking it; none when the service has no default.
std::expected<ObjectPtr<SecretCollection>, CredentialError> default_collection(
    SecretService* service) {
    GError* raw = nullptr;
    ObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    ErrorPtr error(raw);
    if (error) return std::unexpected(error_from(error.get()));
    if (collection && secret_collection_get_locked(collection.get())) {
        return std::unexpected(storage_unavailable("the default collection is locked"));
    }
    return collection;
}

}  // namespace

std::expected<void, CredentialError> SecretServiceVault::write(std::string_view entry,
                                                               std::string_view secret) {
    if (!is_utf8(secret)) return std::unexpected(bad_secret());
    auto service = connect();
    if (!service) return std::unexpected(service.error());
    auto collection = default_collection(service->get());
    if (!collection) return std::unexpected(collection.error());
    // Storing into the default alias without a collection behind it would create one, which asks
    // for a password.
    if (!*collection) return std::unexpected(storage_unavailable("there is no default collection"));

    const std::string label = std::string(entry) + "." + service_;
    const auto attributes = entry_attributes(service_, entry);
    // libsecret copies the secret into its own memory, which it clears when the value is freed.
    ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* raw = nullptr;
    const gboolean stored = secret_service_store_sync(
        service->get(), entry_schema(), attributes.get(),
        g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection->get())), label.c_str(), value.get(),
        nullptr, &raw);
    ErrorPtr error(raw);
    if (!stored) return std::unexpected(error ? error_from(error.get()) : storage_failure("not stored"));
    return {};
}

std::expected<SecretString, CredentialError> SecretServiceVault::read(std::string_view entry) {
    auto service = connect();
    if (!service) return std::unexpected(service.error());
    if (auto collection = default_collection(service->get()); !collection) {
        return std::unexpected(collection.error());
    }
    const auto attributes = entry_attributes(service_, entry);
    GError* raw = nullptr;
    // Without SECRET_SEARCH_UNLOCK nothing here can prompt; locked items come back without their
    // secrets and are told apart below.
    ItemListPtr items(secret_service_search_sync(
        service->get(), entry_schema(), attributes.get(),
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
        if (any_locked) return std::unexpected(storage_unavailable("the entry's collection is locked"));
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
    auto service = connect();
    if (!service) return std::unexpected(service.error());
    if (auto collection = default_collection(service->get()); !collection) {
        return std::unexpected(collection.error());
    }
    const auto attributes = entry_attributes(service_, entry);
    GError* raw = nullptr;
    // Removes only unlocked items, so it never prompts.
    const gboolean removed =
        secret_service_clear_sync(service->get(), entry_schema(), attributes.get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (error) return std::unexpected(error_from(error.get()));
    if (!removed) return std::unexpected(entry_missing());
    return {};
}

}  // namespace velmor::platform
