// What the program registers with the shell before it is built: platform components in order,
// the window-event handler, the setup hook and the command handler.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/app.hpp"
#include "shell/command_call.hpp"
#include "shell/component.hpp"
#include "shell/window_event.hpp"

namespace velmor::shell {

// Interface thread, for every event of every window. A close request proceeds unless the
// handler calls prevent_close().
using WindowEventHandler = std::function<void(const AppHandle&, WindowEvent&)>;
// Why setup ended the start. The shell writes the step's text after the words it gives every
// failed setup, unless the text is a line of its own.
struct SetupFailure {
    // Implicit, so that a step's plain error text passes as a failure after the shell's words.
    SetupFailure(std::string step_text) : text(std::move(step_text)) {}
    static SetupFailure own_line(std::string step_text) {
        SetupFailure failure(std::move(step_text));
        failure.is_own_line = true;
        return failure;
    }
    // The line standard error shows before the start ends.
    std::string line() const;

    std::string text;
    bool is_own_line = false;
};
// Interface thread, once, when the event loop is ready and the configured windows exist. A
// failure ends the start: the shell writes its line and ends the process with exit code 101.
using SetupHook = std::function<std::expected<void, SetupFailure>(const AppHandle&)>;
// Interface thread, for every page call not addressed to a platform command. Returns whether it
// took the call; a call it did not take is answered by the shell with the not-found text.
using CommandHandler = std::function<bool(const AppHandle&, CommandCall)>;
// The text for a command nobody handles, given its name.
using NotFoundText = std::function<std::string(std::string_view)>;

struct Registrations {
    std::vector<std::unique_ptr<Component>> components;
    WindowEventHandler window_event_handler;
    SetupHook setup_hook;
    CommandHandler command_handler;
    NotFoundText not_found_text;
};

// Interface thread only. The shell takes every registration at once when it builds.
class Builder {
  public:
    Builder& add_component(std::unique_ptr<Component> component) {
        registrations_.components.push_back(std::move(component));
        return *this;
    }
    Builder& on_window_event(WindowEventHandler handler) {
        registrations_.window_event_handler = std::move(handler);
        return *this;
    }
    Builder& on_setup(SetupHook hook) {
        registrations_.setup_hook = std::move(hook);
        return *this;
    }
    Builder& on_command(CommandHandler handler, NotFoundText not_found_text) {
        registrations_.command_handler = std::move(handler);
        registrations_.not_found_text = std::move(not_found_text);
        return *this;
    }

    Registrations take() && { return std::move(registrations_); }

  private:
    Registrations registrations_;
};

// Interface thread, during the build. Initialises the components of `core` in the order they
// were added; stops at the first that ends the start (exit_now) or fails. `initialised` counts
// the components whose initialise ran (that last one included): these are shut down at the end.
struct ComponentStart {
    std::expected<ComponentOutcome, std::string> outcome;
    std::size_t initialised = 0;
};
ComponentStart initialise_components(const AppHandle& app, AppCore& core);

// Interface thread, when the loop has ended: shuts the first `initialised` components down, in
// reverse order.
void shut_down_components(AppCore& core, std::size_t initialised);

}  // namespace velmor::shell
