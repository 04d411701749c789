// The notifier as the program builds it (through its component), on a private bus with or without
// the fake notification server. libnotify keeps its bus connection and the server's capabilities
// for the whole process, so each server mode has a test program of its own.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "bus/private_bus.hpp"
#include "fake_notification_server.hpp"
#include "platform/notifier/notification_component.hpp"
#include "shell/app.hpp"

namespace velmor::testing {

inline constexpr const char* app_identifier = "com.velmor.app";

struct BusSetup {
    std::unique_ptr<fakes::PrivateBus> bus;
    std::unique_ptr<fakes::FakeNotificationServer> server;  // null: no server on the bus
    std::shared_ptr<shell::AppCore> core;
    platform::NotificationComponent component;
};

// `server`: the fake server's options, or none for a bus without a notification server.
inline std::unique_ptr<BusSetup> set_up_bus(std::optional<fakes::FakeServerOptions> server) {
    auto setup = std::make_unique<BusSetup>();
    auto bus = fakes::PrivateBus::start();
    if (!bus) {
        ADD_FAILURE() << bus.error();
        return nullptr;
    }
    setup->bus = std::move(*bus);
    setenv("DBUS_SESSION_BUS_ADDRESS", setup->bus->address().c_str(), 1);
    if (server) {
        auto started = fakes::FakeNotificationServer::start(setup->bus->address(), *server);
        if (!started) {
            ADD_FAILURE() << started.error();
            return nullptr;
        }
        setup->server = std::move(*started);
    }
    setup->core = std::make_shared<shell::AppCore>();
    setup->core->identifier = app_identifier;
    auto outcome = setup->component.initialise(shell::AppHandle(setup->core));
    if (!outcome || *outcome != shell::ComponentOutcome::go_on) {
        ADD_FAILURE() << "the notification component did not initialise";
        return nullptr;
    }
    return setup;
}

inline void tear_down_bus(std::unique_ptr<BusSetup> setup) {
    if (!setup) return;
    // libnotify's shared session connection would end the process when the bus goes away.
    if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(session, FALSE);
        g_object_unref(session);
    }
    setup->server.reset();
    setup->bus.reset();
}

}  // namespace velmor::testing
