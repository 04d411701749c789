// Watches the method calls made on the private bus (it allows eavesdropping), so a test can show
// that nothing asked the Secret Service to unlock or prompt.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace velmor::testing {

class CallMonitor {
  public:
    CallMonitor() {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (connection_ == nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        filter_ =
            g_dbus_connection_add_filter(connection_, &CallMonitor::on_message, this, nullptr);
        call_bus("AddMatch", g_variant_new("(s)", "eavesdrop=true,type='method_call'"));
    }
    ~CallMonitor() {
        if (connection_ == nullptr) return;
        g_dbus_connection_remove_filter(connection_, filter_);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    CallMonitor(const CallMonitor&) = delete;
    CallMonitor& operator=(const CallMonitor&) = delete;

    // "interface.member" of every call seen so far. A round trip to the bus first, so calls made
    // before this one have been passed on to the monitor.
    std::set<std::string> calls() {
        call_bus("GetId", nullptr);
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    void call_bus(const char* method, GVariant* arguments) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply == nullptr) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
            return;
        }
        g_variant_unref(reply);
    }

    // GDBus's worker thread. Owns `message`: returns it to pass it on, or nullptr to drop it.
    static GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                    gpointer self) {
        if (incoming &&
            g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            const char* interface = g_dbus_message_get_interface(message);
            const char* member = g_dbus_message_get_member(message);
            auto* monitor = static_cast<CallMonitor*>(self);
            std::lock_guard lock(monitor->mutex_);
            monitor->calls_.insert(std::string(interface ? interface : "") + "." +
                                   (member ? member : ""));
            // Consumed here: a call overheard on its way elsewhere must not be answered by this
            // connection (GDBus would reply "unknown object" to the caller before the service).
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection* connection_ = nullptr;
    guint filter_ = 0;
    std::mutex mutex_;
    std::set<std::string> calls_;
};

}  // namespace velmor::testing
