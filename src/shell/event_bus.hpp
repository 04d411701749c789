// The pages' event subscriptions and the script that delivers one event to each subscriber.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::shell {

// The script a page runs to receive an event: it calls the page's handler registered under
// `handler` with {event, id, payload}.
struct EventDelivery {
    std::string window_label;
    std::string script;
};

// Interface thread only.
class EventBus {
  public:
    // Subscribes handler number `handler` of the page in window `window_label` to `event`;
    // answers the subscription's id. Event names use a-z, A-Z, 0-9, '-', '/', ':' and '_'.
    std::expected<std::uint64_t, std::string> listen(const std::string& window_label,
                                                     const std::string& event,
                                                     std::uint64_t handler);
    // Ends subscription `id` of that window and event; an unknown id is no error.
    void unlisten(const std::string& window_label, const std::string& event, std::uint64_t id);
    // Drops every subscription of a window whose page was replaced or which was destroyed.
    void forget_window(std::string_view window_label);

    // One delivery per subscription to `event`, in the order of subscription.
    std::vector<EventDelivery> deliveries(std::string_view event,
                                          const nlohmann::json& payload) const;

  private:
    struct Listener {
        std::uint64_t id;
        std::string window_label;
        std::string event;
        std::uint64_t handler;
    };
    std::uint64_t next_id_ = 1;
    std::vector<Listener> listeners_;
};

// The global function the bridge script defines for deliveries.
inline constexpr std::string_view event_delivery_function = "__bridgeDeliver";

}  // namespace velmor::shell
