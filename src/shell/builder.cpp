// Starting and stopping the platform components in their fixed order, and the line a failed
// setup ends the start with.
#include "shell/builder.hpp"

#include <utility>

namespace velmor::shell {

std::string SetupFailure::line() const {
    return is_own_line ? text : "Failed to setup app: error encountered during setup hook: " + text;
}

ComponentStart initialise_components(const AppHandle& app, AppCore& core) {
    ComponentStart start{ComponentOutcome::go_on, 0};
    for (auto& component : core.components) {
        auto outcome = component->initialise(app);
        // A component that failed or handed over still gets its shut_down, so it can release
        // what it took before it decided.
        ++start.initialised;
        core.initialised_components = start.initialised;
        if (!outcome || *outcome == ComponentOutcome::exit_now) {
            start.outcome = std::move(outcome);
            return start;
        }
    }
    return start;
}

void shut_down_components(AppCore& core, std::size_t initialised) {
    for (std::size_t i = initialised; i > 0; --i) core.components[i - 1]->shut_down();
}

void release_for_exit(AppCore& core) {
    const std::size_t initialised = std::exchange(core.initialised_components, 0);
    shut_down_components(core, initialised);
    core.states.clear();
}

}  // namespace velmor::shell
