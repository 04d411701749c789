// The fake notification server as a program, for tests that start the real binary: serves on the
// bus in DBUS_SESSION_BUS_ADDRESS, prints "ready" and then one JSON line per notification on
// standard output, and ends on SIGTERM or SIGINT. "--no-body-markup" leaves "body-markup" out of
// the capabilities.
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "fake_notification_server.hpp"

namespace {

gboolean quit_loop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

nlohmann::json to_json(const velmor::fakes::ReceivedNotification& received) {
    return {{"id", received.id},
            {"app_name", received.app_name},
            {"replaces_id", received.replaces_id},
            {"app_icon", received.app_icon},
            {"summary", received.summary},
            {"body", received.body},
            {"actions", received.actions},
            {"hints", received.hints},
            {"expire_timeout", received.expire_timeout}};
}

}  // namespace

int main(int argc, char** argv) {
    velmor::fakes::FakeServerOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-body-markup") == 0) {
            options.body_markup = false;
        } else {
            std::cerr << "unknown argument: " << argv[i] << '\n';
            return 2;
        }
    }
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr) {
        std::cerr << "DBUS_SESSION_BUS_ADDRESS is not set\n";
        return 2;
    }
    std::mutex output;
    options.on_notify = [&output](const velmor::fakes::ReceivedNotification& received) {
        std::lock_guard guard(output);
        std::cout << to_json(received).dump() << std::endl;
    };
    auto server = velmor::fakes::FakeNotificationServer::start(address, std::move(options));
    if (!server) {
        std::cerr << server.error() << '\n';
        return 1;
    }
    {
        std::lock_guard guard(output);
        std::cout << "ready" << std::endl;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, quit_loop, loop);
    g_unix_signal_add(SIGINT, quit_loop, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
