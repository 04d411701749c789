// What other software sees in the keyring: the items under the token store's service, read and
// written with libsecret directly, and a keyring rig set up once per test program (libsecret and
// GDBus keep one session-bus connection per process).
#pragma once

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "keyring/keyring_rig.hpp"

namespace velmor::testing {

inline constexpr const char* service_name = "com.velmor.app";

// Starts the rig before any test and points the session bus at it.
class KeyringEnvironment : public ::testing::Environment {
  public:
    explicit KeyringEnvironment(bool with_keyring) : with_keyring_(with_keyring) {}
    void SetUp() override {
        auto rig = fakes::KeyringRig::start(with_keyring_);
        ASSERT_TRUE(rig) << rig.error();
        rig_ = std::move(*rig);
        setenv("DBUS_SESSION_BUS_ADDRESS", rig_->address().c_str(), 1);
    }
    void TearDown() override { rig_.reset(); }
    // The rig while the tests run (between SetUp and TearDown).
    const fakes::KeyringRig& rig() const { return *rig_; }
    fakes::KeyringRig& rig() { return *rig_; }

  private:
    bool with_keyring_;
    std::unique_ptr<fakes::KeyringRig> rig_;
};

struct KeyringItem {
    std::string label;
    std::map<std::string, std::string> attributes;
    std::string secret;
    std::string object_path;
    bool locked = false;
};

inline SecretService* service() {
    GError* error = nullptr;
    // The shared instance: the same one the vault uses. Its reference is kept for the process.
    static SecretService* shared = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    return shared;
}

inline GHashTable* attributes_for(const std::string& account) {
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("service"), g_strdup(service_name));
    if (!account.empty()) {
        g_hash_table_insert(attributes, g_strdup("account"), g_strdup(account.c_str()));
    }
    return attributes;
}

// Every item with service com.velmor.app and, when given, this account, in any collection.
inline std::vector<KeyringItem> items_for(const std::string& account = "") {
    GHashTable* attributes = attributes_for(account);
    GError* error = nullptr;
    GList* found = secret_service_search_sync(
        service(), nullptr, attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &error);
    g_hash_table_unref(attributes);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return {};
    }
    std::vector<KeyringItem> items;
    for (GList* node = found; node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        KeyringItem seen;
        gchar* label = secret_item_get_label(item);
        seen.label = label;
        g_free(label);
        GHashTable* held = secret_item_get_attributes(item);
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, held);
        while (g_hash_table_iter_next(&iter, &key, &value)) {
            seen.attributes[static_cast<const char*>(key)] = static_cast<const char*>(value);
        }
        g_hash_table_unref(held);
        seen.object_path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
        seen.locked = secret_item_get_locked(item);
        if (SecretValue* secret = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(secret, &length);
            seen.secret.assign(bytes, length);
            secret_value_unref(secret);
        }
        items.push_back(std::move(seen));
    }
    g_list_free_full(found, g_object_unref);
    return items;
}

// Stores an item as another program might: its own label and content type, and any bytes.
inline void store_as_other_software(const std::string& account, const std::string& bytes,
                                    const std::string& label = "stored elsewhere") {
    GHashTable* attributes = attributes_for(account);
    g_hash_table_insert(attributes, g_strdup("written-by"), g_strdup("another program"));
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()),
                                          "application/octet-stream");
    GError* error = nullptr;
    secret_service_store_sync(service(), nullptr, attributes, SECRET_COLLECTION_DEFAULT,
                              label.c_str(), value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
}

// Removes every item of the service, so each test starts from an empty keyring.
inline void clear_service_items() {
    GHashTable* attributes = attributes_for("");
    GError* error = nullptr;
    secret_service_clear_sync(service(), nullptr, attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
}

// The object path of the collection the default alias names.
inline std::string default_collection_path() {
    GError* error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return {};
    }
    if (collection == nullptr) return {};
    std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
    g_object_unref(collection);
    return path;
}

// Locks the default collection, as a desktop session that logged in automatically finds it.
inline void lock_default_collection() {
    GError* error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr) << (error ? error->message : "no default collection");
    GList* objects = g_list_append(nullptr, collection);
    const gint locked = secret_service_lock_sync(service(), objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_EQ(locked, 1);
}

}  // namespace velmor::testing
