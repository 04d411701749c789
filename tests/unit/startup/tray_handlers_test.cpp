// The tray, window and second-start handlers against a recording backend.
#include "startup/tray_handlers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "tray_host/recording_backend.hpp"

namespace velmor::startup {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The calls expected, in order, whenever the main window is brought forward.
const std::vector<std::string> brought_forward{"unminimize main", "show main", "focus main"};

// An application handle whose tray reports `has_host` (none: no tray was built).
shell::AppHandle app_with_tray(fakes::RecordingBackend& backend, std::optional<bool> has_host) {
    auto app = fakes::app_over(backend);
    // Without has_host, no TrayHostPresence state is registered. The cases treat this like a tray
    // with no host: main is minimised.
    if (has_host)
        app.states().manage(std::make_shared<TrayHostPresence>(TrayHostPresence{*has_host}));
    return app;
}

TEST(WindowEvents, ClosingMainHidesWithATrayHostMinimisesWithoutOthersClose) {
    struct Case {
        std::string label;
        shell::WindowEvent::Kind kind;
        std::optional<bool> has_host;
        std::set<std::string> failing;
        bool prevented;
        std::vector<std::string> calls;
    };
    using Kind = shell::WindowEvent::Kind;
    // Closing main is always prevented. It is hidden when a tray host exists and minimised
    // otherwise. A failing hide or minimise is still recorded and the close is still prevented.
    // Other labels, "Main" (the match is case-sensitive) and a destroyed event cause no call and
    // prevent nothing.
    const std::vector<Case> cases{
        {"main", Kind::close_requested, true, {}, true, {"hide main"}},
        {"main", Kind::close_requested, true, {"hide"}, true, {"hide main"}},
        {"main", Kind::close_requested, false, {}, true, {"minimize main"}},
        {"main", Kind::close_requested, false, {"minimize"}, true, {"minimize main"}},
        {"main", Kind::close_requested, std::nullopt, {}, true, {"minimize main"}},
        {"about", Kind::close_requested, true, {}, false, {}},
        {"about", Kind::close_requested, false, {}, false, {}},
        {"Main", Kind::close_requested, true, {}, false, {}},
        {"main", Kind::destroyed, false, {}, false, {}},
    };
    for (const Case& c : cases) {
        fakes::RecordingBackend backend;
        // failing names the backend steps made to fail.
        backend.failing = c.failing;
        shell::WindowEvent event{c.label, c.kind};
        handle_window_event(app_with_tray(backend, c.has_host), event);
        // This describes the case in failure messages only.
        const std::string name =
            c.label + (c.has_host ? (*c.has_host ? " host" : " no host") : " no tray");
        EXPECT_EQ(event.close_prevented, c.prevented) << name;
        EXPECT_EQ(backend.calls, c.calls) << name;
    }
}

TEST(ShowMainWindow, RunsEveryStepInOrderEvenWhenStepsFail) {
    const std::vector<std::set<std::string>> failures{
        {}, {"unminimize"}, {"show"}, {"focus"}, {"unminimize", "show", "focus"}};
    // Whichever steps fail, all three are still called in order, so one failure never skips the
    // next step.
    for (const auto& failing : failures) {
        fakes::RecordingBackend backend;
        backend.failing = failing;
        show_main_window(fakes::app_over(backend));
        EXPECT_THAT(backend.calls, ElementsAreArray(brought_forward)) << failing.size();
    }
}

TEST(ShowMainWindow, DoesNothingWithoutAMainWindow) {
    fakes::RecordingBackend backend;
    // With only "about" open there is no main window, so no step runs.
    backend.windows = {"about"};
    show_main_window(fakes::app_over(backend));
    EXPECT_THAT(backend.calls, IsEmpty());
}

TEST(TrayMenuEvents, OpenShowsMainQuitExitsWithZeroOthersDoNothing) {
    // Menu ids match exactly: "Quit" and "" do nothing, and "quit" exits with code 0.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"open", brought_forward}, {"quit", {"exit 0"}}, {"Quit", {}}, {"", {}}, {"about", {}},
    };
    for (const auto& [id, calls] : cases) {
        fakes::RecordingBackend backend;
        handle_tray_menu_event(fakes::app_over(backend), id);
        EXPECT_EQ(backend.calls, calls) << id;
    }
}

TEST(TrayMenuEvents, QuitWorksWhileTheMainWindowIsHidden) {
    fakes::RecordingBackend backend;
    const auto app = app_with_tray(backend, true);
    shell::WindowEvent close{"main", shell::WindowEvent::Kind::close_requested};
    handle_window_event(app, close);
    handle_tray_menu_event(app, "quit");
    // Hiding main through its close request does not stop quit from exiting.
    EXPECT_THAT(backend.calls, ElementsAre("hide main", "exit 0"));
}

TEST(TrayIconEvents, OnlyActivationShowsTheMainWindow) {
    // Only primary activation brings main forward; secondary activation and scroll cause no call.
    const std::vector<std::pair<tray::TrayIconEvent, std::vector<std::string>>> cases{
        {tray::TrayIconEvent::activate, brought_forward},
        {tray::TrayIconEvent::secondary_activate, {}},
        {tray::TrayIconEvent::scroll, {}},
    };
    for (const auto& [event, calls] : cases) {
        fakes::RecordingBackend backend;
        handle_tray_icon_event(fakes::app_over(backend), event);
        EXPECT_EQ(backend.calls, calls) << static_cast<int>(event);
    }
}

TEST(SecondInstance, BringsTheMainWindowForwardWithItsTokenAndIgnoresTheRest) {
    // The empty token is included: it is still passed on as it stands.
    for (const std::string token : {"", "host_TIME12345", "wayland-activation-token"}) {
        fakes::RecordingBackend backend;
        // The working folder and arguments are ignored, so "--quit" does not exit.
        on_second_instance(fakes::app_over(backend), "/home/someone",
                           {"/usr/bin/velmor", "--quit", "open"}, token);
        EXPECT_THAT(backend.calls, ElementsAreArray(brought_forward)) << token;
        ASSERT_EQ(backend.proofs.size(), 1u) << token;
        EXPECT_EQ(backend.proofs[0].activation_token, token);
        // A second start supplies no event time, so the proof carries 0.
        EXPECT_EQ(backend.proofs[0].event_time, 0u) << token;
    }
}

TEST(TrayProof, ActivationAndOpenPassTheTraysProofOnQuitAndOtherEventsIgnoreIt) {
    const tray::UserAction action{99, "token"};
    fakes::RecordingBackend backend;
    const auto app = fakes::app_over(backend);
    // Only activate and open add proofs. Secondary activation adds no call and no proof, and quit
    // exits without one.
    handle_tray_icon_event(app, tray::TrayIconEvent::activate, action);
    handle_tray_menu_event(app, "open", action);
    handle_tray_icon_event(app, tray::TrayIconEvent::secondary_activate, action);
    handle_tray_menu_event(app, "quit", action);
    ASSERT_EQ(backend.proofs.size(), 2u);
    for (const auto& proof : backend.proofs) {
        EXPECT_EQ(proof.event_time, 99u);
        EXPECT_EQ(proof.activation_token, "token");
    }
    // The exit comes last, after the two brought-forward sequences.
    EXPECT_EQ(backend.calls.back(), "exit 0");
}

}  // namespace
}  // namespace velmor::startup
