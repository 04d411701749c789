// Components start in the order they were added and stop in the reverse order; a failed setup
// ends the start with the line its step gives.
#include "shell/builder.hpp"

#include <gtest/gtest.h>

namespace {

using namespace velmor::shell;

// Records its own start and stop as "start <name>" and "stop <name>" in a log shared with the
// other components of a case, and answers initialise with the outcome given at construction, which
// is go_on by default.
class Recording final : public Component {
  public:
    Recording(std::string name, std::vector<std::string>& log,
              std::expected<ComponentOutcome, std::string> outcome = ComponentOutcome::go_on)
        : name_(std::move(name)), log_(log), outcome_(std::move(outcome)) {}
    std::expected<ComponentOutcome, std::string> initialise(const AppHandle&) override {
        log_.push_back("start " + name_);
        return outcome_;
    }
    void shut_down() override { log_.push_back("stop " + name_); }

  private:
    std::string name_;
    // A reference rather than a copy: all three components of a case append to the same vector, so
    // one log shows how their starts and stops interleave. The vector must outlive the component.
    std::vector<std::string>& log_;
    std::expected<ComponentOutcome, std::string> outcome_;
};

// One scenario: `second` is what the middle component "b" answers, `log` is the full start and
// stop sequence expected, and `initialised` is how many components count as started.
struct Case {
    const char* name;
    std::expected<ComponentOutcome, std::string> second;
    std::vector<std::string> log;
    std::size_t initialised;
};

TEST(Components, StartInOrderStopAtAHandOverOrAFailureAndShutDownInReverse) {
    // An exit_now or an error from "b" keeps "c" from starting, yet "b" still counts as
    // initialised (2) and is shut down. With go_on all three start and all three stop, "c" first.
    const Case cases[] = {
        {"all go on",
         ComponentOutcome::go_on,
         {"start a", "start b", "start c", "stop c", "stop b", "stop a"},
         3},
        {"second instance",
         ComponentOutcome::exit_now,
         {"start a", "start b", "stop b", "stop a"},
         2},
        {"failure",
         std::unexpected(std::string("cannot")),
         {"start a", "start b", "stop b", "stop a"},
         2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        auto core = std::make_shared<AppCore>();
        core->components.push_back(std::make_unique<Recording>("a", log));
        core->components.push_back(std::make_unique<Recording>("b", log, c.second));
        core->components.push_back(std::make_unique<Recording>("c", log));
        // initialise_components walks core->components in insertion order. The handle and the core
        // refer to the same shared AppCore.
        auto started = initialise_components(AppHandle(core), *core);
        EXPECT_EQ(started.initialised, c.initialised) << c.name;
        // The kind of outcome is compared only through has_value: exit_now is a value just as
        // go_on is, so only the failure case gives an unexpected outcome here.
        EXPECT_EQ(started.outcome.has_value(), c.second.has_value()) << c.name;
        if (!c.second) {
            EXPECT_EQ(started.outcome.error(), "cannot");
        }
        // Only the first `started.initialised` components are shut down, last first. For the
        // exit_now case that is 2, so the log gets "stop b" and then "stop a", and never "stop c".
        shut_down_components(*core, started.initialised);
        EXPECT_EQ(log, c.log) << c.name;
    }
}

TEST(Builder, HandsOverEveryRegistration) {
    std::vector<std::string> log;
    Builder builder;
    builder.add_component(std::make_unique<Recording>("a", log))
        .on_window_event([](const AppHandle&, WindowEvent& event) { event.prevent_close(); })
        .on_setup([](const AppHandle&) -> std::expected<void, std::string> { return {}; })
        .on_command([](const AppHandle&, CommandCall) { return false; },
                    [](std::string_view name) { return std::string(name); });
    // take is called on an rvalue, so the builder is consumed and its registrations are moved into
    // the returned bundle.
    auto taken = std::move(builder).take();
    EXPECT_EQ(taken.components.size(), 1u);
    EXPECT_TRUE(taken.window_event_handler && taken.setup_hook && taken.command_handler &&
                taken.not_found_text);
    // The not-found text function comes back as the same callable that was registered, so it
    // echoes its argument.
    EXPECT_EQ(taken.not_found_text("x"), "x");
}

TEST(SetupFailure, AStepsTextFollowsTheSetupWordsUnlessItIsALineOfItsOwn) {
    struct LineCase {
        SetupFailure failure;
        std::string line;
    };
    // A plain SetupFailure is wrapped in the two setup prefixes, while own_line text becomes the
    // whole line unchanged.
    const LineCase cases[] = {
        {SetupFailure("Not a directory"),
         "Failed to setup app: error encountered during setup hook: Not a directory"},
        {SetupFailure::own_line("HTTP client failed to build: no trusted root certificates"),
         "HTTP client failed to build: no trusted root certificates"},
        {SetupFailure::own_line("failed to spawn thread: Resource temporarily unavailable"),
         "failed to spawn thread: Resource temporarily unavailable"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(c.failure.line(), c.line);
}

}  // namespace
