// Secret Service items through libsecret: the lock check, storing as UTF-8 text, strict reading
// of the raw bytes back, and the unlock that only a sign-in asks for.
#include "platform/credential_vault/secret_service_vault.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/glib_ptr.hpp"
#include "platform/credential_vault/secret_service_calls.hpp"
#include "platform/credential_vault/secret_service_prompt.hpp"
#include "platform/credential_vault/secret_text.hpp"

namespace velmor::platform {
namespace {

using common::ErrorPtr;
using common::FreeWith;
using common::ObjectPtr;
using secret_service::call_service;
using secret_service::connect;
using secret_service::error_from;
using secret_service::locked_default_collection;
using secret_service::PromptOutcome;
using secret_service::run_prompt;
using secret_service::service_interface;
using secret_service::service_path;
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

// Fails when the default collection is locked (a service without a default passes).
std::expected<void, CredentialError> refuse_locked_default(SecretService* service) {
    auto locked = locked_default_collection(service);
    if (!locked) return std::unexpected(locked.error());
    if (*locked) return std::unexpected(storage_unavailable("the default collection is locked"));
    return {};
}

// "120 s", or "300 ms" for a limit that is no whole number of seconds.
std::string limit_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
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

std::expected<void, CredentialError> SecretServiceVault::unlock_for_sign_in(
    std::chrono::milliseconds limit) {
    auto service = connect();
    if (!service) return std::unexpected(service.error());
    auto locked = locked_default_collection(service->get());
    if (!locked) return std::unexpected(locked.error());
    const std::optional<std::string> collection = std::move(*locked);
    if (!collection) return {};

    const gchar* objects[] = {collection->c_str()};
    auto asked = call_service(service->get(), service_path, service_interface, "Unlock",
                              g_variant_new("(@ao)", g_variant_new_objv(objects, 1)),
                              G_VARIANT_TYPE("(aoo)"));
    if (!asked) return std::unexpected(asked.error());
    const gchar* prompt = nullptr;
    g_variant_get_child(asked->get(), 1, "&o", &prompt);
    // "/": the service unlocked without asking anyone.
    if (std::string_view(prompt) != "/") {
        auto outcome = run_prompt(service->get(), prompt, limit);
        if (!outcome) return std::unexpected(outcome.error());
        switch (*outcome) {
            case PromptOutcome::completed:
                break;
            // A desktop without a prompter answers like a user who dismissed the prompt, so the
            // two cannot be told apart here.
            case PromptOutcome::dismissed:
                return std::unexpected(
                    storage_unavailable("the default collection is locked and its unlock prompt "
                                        "was dismissed or could not be shown"));
            case PromptOutcome::timed_out:
                return std::unexpected(storage_unavailable(
                    "the default collection is locked and its unlock prompt got no answer within " +
                    limit_text(limit)));
            // Answered at once and without reading the state back: a service that is gone can
            // only fail every further call.
            case PromptOutcome::service_gone:
                return std::unexpected(
                    storage_unavailable("the keyring service went away during the unlock prompt"));
        }
    }
    // Read back rather than trusted: only the collection's own state says it takes the tokens now.
    auto still = locked_default_collection(service->get());
    if (!still) return std::unexpected(still.error());
    if (*still) {
        return std::unexpected(
            storage_unavailable("the default collection is still locked after its unlock"));
    }
    return {};
}

}  // namespace velmor::platform
