// A test notification area as a program, for end-to-end tests that start the real binary.
// It joins the bus in DBUS_SESSION_BUS_ADDRESS (or --address=ADDRESS), serves the watcher (with
// --no-host, one that reports no registered host) and prints one JSON object per line:
//   {"ready":true}                        once the watcher is served
//   {"registered":"<service>"}            whenever an item registers
// It reads one command per line and answers each with one line, about the item that registered
// last ({"error":"..."} when a command fails):
//   properties   {"id","title","status","category","itemIsMenu","menu","tooltip":{...},
//                 "pixmaps":[{"width","height","bytes","firstPixel":[a,r,g,b]}]}
//   activate     {"ok":true}            a left click
//   menu         {"menu":[{"id","type","label","enabled","visible"}]}
//   click LABEL  {"ok":true}            a click on the menu item with that label
//   host on|off  {"ok":true}            a host registers with the watcher or goes away
//   token TEXT   {"ok":true}            ProvideXdgActivationToken(TEXT), as before an activation
//   quit         ends the program (so does the end of standard input)
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "tray_host/tray_host.hpp"

namespace {

using nlohmann::json;
using velmor::fakes::TrayHost;

// The five string properties are read in order, and the first failure ends the answer with only
// that error. The next three reads all run before any of them is checked, so the reported error is
// the first failure in the order ItemIsMenu, ToolTip, IconPixmap.
json properties_of(TrayHost& host, const velmor::fakes::RegisteredItem& item) {
    json answer;
    for (const auto& [key, name] :
         {std::pair{"id", "Id"}, std::pair{"title", "Title"}, std::pair{"status", "Status"},
          std::pair{"category", "Category"}, std::pair{"menu", "Menu"}}) {
        auto value = host.string_property(item, name);
        if (!value) return json{{"error", value.error()}};
        answer[key] = *value;
    }
    auto item_is_menu = host.bool_property(item, "ItemIsMenu");
    auto tooltip = host.tooltip(item);
    auto pixmaps = host.icon_pixmaps(item);
    if (!item_is_menu) return json{{"error", item_is_menu.error()}};
    if (!tooltip) return json{{"error", tooltip.error()}};
    if (!pixmaps) return json{{"error", pixmaps.error()}};
    answer["itemIsMenu"] = *item_is_menu;
    answer["tooltip"] = {{"iconName", tooltip->icon_name},
                         {"title", tooltip->title},
                         {"description", tooltip->description}};
    answer["pixmaps"] = json::array();
    for (const auto& pixmap : *pixmaps) {
        json first = json::array();
        // Takes up to the first four bytes, which are the first pixel in argb order; a pixmap with
        // fewer bytes gives a shorter list.
        for (std::size_t at = 0; at < 4 && at < pixmap.argb.size(); ++at) {
            first.push_back(pixmap.argb[at]);
        }
        answer["pixmaps"].push_back({{"width", pixmap.width},
                                     {"height", pixmap.height},
                                     {"bytes", pixmap.argb.size()},
                                     {"firstPixel", first}});
    }
    return answer;
}

json run(TrayHost& host, const std::string& line) {
    // Every command, even host on|off, answers an error until some item has registered, and then
    // acts on the latest registration.
    if (host.registrations().empty()) return json{{"error", "no item has registered"}};
    const auto& item = host.registrations().back();
    // Splits at the first space: "click Open File" gives command "click" and argument "Open File".
    // With no space, the argument is empty.
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);

    if (command == "properties") return properties_of(host, item);
    // host with any other argument falls through to "unknown command host".
    if (command == "host" && (argument == "on" || argument == "off")) {
        host.set_host_registered(argument == "on");
        return json{{"ok", true}};
    }
    if (command == "token") {
        auto done = host.provide_activation_token(item, argument);
        return done ? json{{"ok", true}} : json{{"error", done.error()}};
    }
    if (command == "activate") {
        // The click position is always 0,0.
        auto done = host.activate(item, 0, 0);
        return done ? json{{"ok", true}} : json{{"error", done.error()}};
    }
    // Both commands fetch the layout; click matches labels among the root's direct children only.
    if (command == "menu" || command == "click") {
        auto layout = host.menu_layout(item);
        if (!layout) return json{{"error", layout.error()}};
        if (command == "menu") {
            json entries = json::array();
            for (const auto& entry : *layout) {
                entries.push_back({{"id", entry.id},
                                   {"type", entry.type},
                                   {"label", entry.label},
                                   {"enabled", entry.enabled},
                                   {"visible", entry.visible}});
            }
            return json{{"menu", entries}};
        }
        for (const auto& entry : *layout) {
            // The first entry whose label matches exactly is clicked.
            if (entry.label == argument) {
                auto done = host.click_menu_item(item, entry.id);
                return done ? json{{"ok", true}} : json{{"error", done.error()}};
            }
        }
        return json{{"error", "no menu item labelled " + argument}};
    }
    return json{{"error", "unknown command " + command}};
}

// Shared by the timer and the stdin watch; it lives on main's stack for as long as the loop runs.
// announced counts the registrations already printed.
struct Session {
    TrayHost* host;
    GMainLoop* loop;
    std::size_t announced = 0;
};

void announce_registrations(Session& session) {
    const auto& registrations = session.host->registrations();
    // registrations only grows, so resuming at announced prints each service once, in arrival
    // order.
    for (; session.announced < registrations.size(); ++session.announced) {
        std::cout << json{{"registered", registrations[session.announced].service}}.dump()
                  << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string address;
    bool with_host = true;
    // The environment is read first, so --address overrides it; if it is given several times, the
    // last one wins. 10 is the length of "--address=".
    if (const char* from_env = std::getenv("DBUS_SESSION_BUS_ADDRESS")) address = from_env;
    for (int at = 1; at < argc; ++at) {
        const std::string arg = argv[at];
        if (arg.starts_with("--address=")) address = arg.substr(10);
        if (arg == "--no-host") with_host = false;
    }
    // Exit code 2 means a missing address; 1 means connecting or starting failed.
    if (address.empty()) {
        std::cerr << "no bus address: set DBUS_SESSION_BUS_ADDRESS or pass --address=\n";
        return 2;
    }
    auto host = TrayHost::connect(address);
    if (!host) {
        std::cerr << host.error() << "\n";
        return 1;
    }
    (*host)->set_host_registered(with_host);
    // start_watcher comes after set_host_registered, so that call only changed the initial
    // IsStatusNotifierHostRegistered value and sent no signal.
    if (auto started = (*host)->start_watcher(); !started) {
        std::cerr << started.error() << "\n";
        return 1;
    }
    // Printed only once the watcher's name is owned, so a test may register items as soon as it
    // reads this line.
    std::cout << json{{"ready", true}}.dump() << std::endl;

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Session session{host->get(), loop};
    // Every 20 ms any new registrations are printed, even when no command comes in.
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            announce_registrations(*static_cast<Session*>(data));
            return G_SOURCE_CONTINUE;
        },
        &session);
    // Descriptor 0 is standard input. HUP and ERR wake the watch too, so the end of input reaches
    // read_line, and its non-normal status ends the loop.
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(
        input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
            auto& current = *static_cast<Session*>(data);
            gchar* raw = nullptr;
            gsize length = 0;
            if (g_io_channel_read_line(channel, &raw, &length, nullptr, nullptr) !=
                G_IO_STATUS_NORMAL) {
                g_main_loop_quit(current.loop);
                return G_SOURCE_REMOVE;
            }
            // The line is copied and freed, then its trailing newline, and any carriage return
            // before it, is stripped.
            std::string line(raw, length);
            g_free(raw);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line == "quit") {
                g_main_loop_quit(current.loop);
                return G_SOURCE_REMOVE;
            }
            // Announced first, so a registration that arrived earlier is printed before an answer
            // that may concern it.
            announce_registrations(current);
            std::cout << run(*current.host, line).dump() << std::endl;
            return G_SOURCE_CONTINUE;
        },
        &session);
    g_main_loop_run(loop);
    g_io_channel_unref(input);
    g_main_loop_unref(loop);
    return 0;
}
