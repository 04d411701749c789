// Rows whose states, arguments or answer do not fit their body; each ROW_CASE must fail to
// compile with the message the row builder gives for it (see row_mismatch.cmake).
#include <expected>
#include <string>

#include "dispatch/command_table.hpp"

namespace velmor::dispatch {
namespace {

struct Greeting {
    std::string salutation;
};

[[maybe_unused]] CommandRow mismatched_row() {
    constexpr auto on_interface = RunsOn::interface_thread;
#if ROW_CASE == 1  // a key too few for the body's parameters
    return command_row("greet", on_interface, state_keys("greeting"), argument_keys(),
                       [](const Greeting&, const std::string&) { return json::JsonText{}; });
#elif ROW_CASE == 2  // a key too many
    return command_row("greet", on_interface, state_keys("greeting"), argument_keys("name", "x"),
                       [](const Greeting&, const std::string&) { return json::JsonText{}; });
#elif ROW_CASE == 3  // a state taken by value
    return command_row("greet", on_interface, state_keys("greeting"), argument_keys(),
                       [](Greeting) { return json::JsonText{}; });
#elif ROW_CASE == 4  // an argument of no kind
    return command_row("greet", on_interface, state_keys("greeting"), argument_keys("ratio"),
                       [](const Greeting&, double) { return json::JsonText{}; });
#elif ROW_CASE == 5  // an answer nothing writes
    return command_row(
        "greet", on_interface, state_keys("greeting"), argument_keys(),
        [](const Greeting& greeting) -> std::expected<Greeting, std::string> { return greeting; });
#elif ROW_CASE == 6  // an error that is not the page's text
    return command_row("greet", on_interface, state_keys("greeting"), argument_keys(),
                       [](const Greeting&) -> std::expected<void, int> { return {}; });
#else
#error "ROW_CASE names no case"
#endif
}

}  // namespace
}  // namespace velmor::dispatch
