// Starting gnome-keyring-daemon on a private bus with a fresh home, unlocking it with a password
// made for this run, waiting until its default collection is there, and ending it.
#include "keyring/keyring_rig.hpp"

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace velmor::fakes {
namespace {

// Generous: the keyring starts in well under a second, but test machines may be heavily loaded.
constexpr auto start_timeout = std::chrono::seconds(30);
constexpr auto poll_interval = std::chrono::milliseconds(20);

std::string take_message(GError* error) {
    std::string text = error->message;
    g_error_free(error);
    return text;
}

// The object path the service's default alias points at ("/" when none), or an error text.
std::expected<std::string, std::string> default_alias(GDBusConnection* connection) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
    if (reply == nullptr) return std::unexpected(take_message(error));
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string result = path;
    g_variant_unref(reply);
    return result;
}

// The environment of the keyring: a home of its own and no display, so it neither finds the
// user's keyrings nor tries to show a prompt.
std::vector<std::string> keyring_environment(const std::string& home, const std::string& bus) {
    const char* path = g_getenv("PATH");
    return {"HOME=" + home,
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CACHE_HOME=" + home + "/.cache",
            "XDG_RUNTIME_DIR=" + home + "/run",
            "DBUS_SESSION_BUS_ADDRESS=" + bus,
            std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
}

}  // namespace

std::expected<std::unique_ptr<KeyringRig>, std::string> KeyringRig::start(bool with_keyring) {
    std::unique_ptr<KeyringRig> rig(new KeyringRig());
    auto bus = PrivateBus::start();
    if (!bus) return std::unexpected(bus.error());
    rig->bus_ = std::move(*bus);
    if (!with_keyring) return rig;

    GError* error = nullptr;
    gchar* made = g_dir_make_tmp("velmor-keyring-XXXXXX", &error);
    if (made == nullptr) return std::unexpected(take_message(error));
    rig->home_ = made;
    g_free(made);
    std::filesystem::create_directories(rig->home_ + "/run");
    std::filesystem::permissions(rig->home_ + "/run", std::filesystem::perms::owner_all);

    const auto environment = keyring_environment(rig->home_, rig->address());
    std::vector<const gchar*> envp;
    for (const auto& line : environment) envp.push_back(line.c_str());
    envp.push_back(nullptr);
    const gchar* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock",
                           "--components=secrets", nullptr};
    GPid pid = 0;
    gint input = -1;
    if (!g_spawn_async_with_pipes(
            nullptr, const_cast<gchar**>(argv), const_cast<gchar**>(envp.data()),
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                     G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid, &input, nullptr, nullptr, &error)) {
        return std::unexpected("gnome-keyring-daemon cannot be started: " + take_message(error));
    }
    rig->daemon_ = pid;
    // A password made for this run only: the keyring lives as long as the test.
    gchar* password = g_uuid_string_random();
    rig->password_ = password;
    g_free(password);
    const std::string& line = rig->password_;
    const bool sent = write(input, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(input);
    if (!sent) return std::unexpected(std::string("the keyring's password could not be sent"));

    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        rig->address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection == nullptr) return std::unexpected(take_message(error));
    const auto give_up = std::chrono::steady_clock::now() + start_timeout;
    std::string last = "no answer";
    for (;;) {
        if (int status = 0; waitpid(rig->daemon_, &status, WNOHANG) == rig->daemon_) {
            rig->daemon_ = 0;
            g_object_unref(connection);
            return std::unexpected(std::string("gnome-keyring-daemon ended at start"));
        }
        auto alias = default_alias(connection);
        if (alias && *alias != "/") break;
        last = alias ? "no default collection" : alias.error();
        if (std::chrono::steady_clock::now() > give_up) {
            g_object_unref(connection);
            return std::unexpected("the keyring did not come up: " + last);
        }
        std::this_thread::sleep_for(poll_interval);
    }
    g_object_unref(connection);
    return rig;
}

void KeyringRig::end_daemon(int signal) {
    if (daemon_ <= 0) return;
    kill(daemon_, signal);
    int status = 0;
    waitpid(daemon_, &status, 0);
    daemon_ = 0;
}

void KeyringRig::kill_keyring() {
    end_daemon(SIGKILL);
}

KeyringRig::~KeyringRig() {
    end_daemon(SIGTERM);
    bus_.reset();
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

}  // namespace velmor::fakes
