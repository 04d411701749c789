// A platform component added to the shell before it is built (single instance, URL opener,
// desktop notifications). Components are initialised in the order they were added.
#pragma once

#include <expected>
#include <string>

namespace velmor::shell {

class AppHandle;

enum class ComponentOutcome {
    go_on,     // the start continues
    exit_now,  // the process ends at once with exit code 0 (a second instance handed over)
};

class Component {
  public:
    virtual ~Component() = default;
    // Interface thread, during the build: before the event loop runs and before any window
    // exists. An error ends the start with exit code 101.
    virtual std::expected<ComponentOutcome, std::string> initialise(const AppHandle& app) = 0;
    // Interface thread, when the event loop has ended, in reverse order of initialisation.
    virtual void shut_down() {}
};

}  // namespace velmor::shell
