// Event subscriptions of the pages; deliveries are scripts whose every spliced value is JSON.
#include "shell/event_bus.hpp"

#include <algorithm>

#include "common/json/text.hpp"

namespace velmor::shell {

namespace {

bool is_event_name(const std::string& event) {
    // The empty name is refused before all_of, which would otherwise accept it.
    if (event.empty()) return false;
    return std::all_of(event.begin(), event.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

}  // namespace

std::expected<std::uint64_t, std::string> EventBus::listen(const std::string& window_label,
                                                           const std::string& event,
                                                           std::uint64_t handler) {
    if (!is_event_name(event)) {
        return std::unexpected("invalid event name `" + event +
                               "`: use one or more of a-z, A-Z, 0-9, '-', '/', ':' and '_'");
    }
    // Every accepted listen gets a fresh id, even for a window, event and handler already
    // registered.
    auto id = next_id_++;
    listeners_.push_back({id, window_label, event, handler});
    return id;
}

void EventBus::unlisten(const std::string& window_label, const std::string& event,
                        std::uint64_t id) {
    // Removes only when id, window and event all match; an id from another window's listen, or an
    // unknown one, removes nothing.
    std::erase_if(listeners_, [&](const Listener& listener) {
        return listener.id == id && listener.window_label == window_label &&
               listener.event == event;
    });
}

// Drops every listener of the window, whatever the event.
void EventBus::forget_window(std::string_view window_label) {
    std::erase_if(listeners_,
                  [&](const Listener& listener) { return listener.window_label == window_label; });
}

std::vector<EventDelivery> EventBus::deliveries(std::string_view event,
                                                const nlohmann::json& payload) const {
    std::vector<EventDelivery> result;
    // One delivery per matching listener in registration order, across all windows; no match gives
    // an empty vector.
    for (const auto& listener : listeners_) {
        if (listener.event != event) continue;
        nlohmann::json message{
            {"event", listener.event}, {"id", listener.id}, {"payload", payload}};
        // E.g. handler 7, id 3, event "ready" gives window.<fn>(7,
        // {"event":"ready","id":3,"payload":...}); with the handler as a decimal integer and the
        // rest as JSON text.
        std::string script = "window." + std::string(event_delivery_function) + "(" +
                             std::to_string(listener.handler) + ", " + json::to_json_text(message) +
                             ");";
        result.push_back({listener.window_label, std::move(script)});
    }
    return result;
}

}  // namespace velmor::shell
