// The tray, window and second-start handlers against a recording backend.
#include "lib/tray_handlers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tray_host/recording_backend.hpp"

namespace velmor::lib {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The three calls that bringing the main window forward records, in this order; the menu, icon and
// second-start tests below expect exactly this list.
const std::vector<std::string> brought_forward{"unminimize main", "show main", "focus main"};

// Each case gets a fresh backend, so recorded calls never carry over. Only "main" with
// close_requested is prevented and hidden. The label must match exactly, so "Main" is left alone,
// and a destroyed event is not intercepted. The second case shows that a failing hide still leaves
// the close prevented and the hide recorded.
TEST(WindowEvents, OnlyClosingMainIsTurnedIntoHiding) {
    struct Case {
        std::string label;
        shell::WindowEvent::Kind kind;
        // Operation names, such as "hide", that this backend is told to fail.
        std::set<std::string> failing;
        bool prevented;
        std::vector<std::string> calls;
    };
    using Kind = shell::WindowEvent::Kind;
    const std::vector<Case> cases{
        {"main", Kind::close_requested, {}, true, {"hide main"}},
        {"main", Kind::close_requested, {"hide"}, true, {"hide main"}},
        {"about", Kind::close_requested, {}, false, {}},
        {"Main", Kind::close_requested, {}, false, {}},
        {"main", Kind::destroyed, {}, false, {}},
    };
    for (const Case& c : cases) {
        fakes::RecordingBackend backend;
        backend.failing = c.failing;
        shell::WindowEvent event{c.label, c.kind};
        handle_window_event(fakes::app_over(backend), event);
        EXPECT_EQ(event.close_prevented, c.prevented) << c.label;
        EXPECT_EQ(backend.calls, c.calls) << c.label;
    }
}

// Every failure set, including all three steps at once, still yields all three calls in the same
// order, so one step failing does not stop the steps after it.
TEST(ShowMainWindow, RunsEveryStepInOrderEvenWhenStepsFail) {
    const std::vector<std::set<std::string>> failures{
        {}, {"unminimize"}, {"show"}, {"focus"}, {"unminimize", "show", "focus"}};
    for (const auto& failing : failures) {
        fakes::RecordingBackend backend;
        backend.failing = failing;
        show_main_window(fakes::app_over(backend));
        EXPECT_THAT(backend.calls, ElementsAreArray(brought_forward)) << failing.size();
    }
}

// The backend lists only "about", so no "main" window is found and no call is recorded.
TEST(ShowMainWindow, DoesNothingWithoutAMainWindow) {
    fakes::RecordingBackend backend;
    backend.windows = {"about"};
    show_main_window(fakes::app_over(backend));
    EXPECT_THAT(backend.calls, IsEmpty());
}

// Menu ids match exactly. "open" brings the main window forward and "quit" records an exit with
// code 0, while "Quit", the empty id and "about" record nothing.
TEST(TrayMenuEvents, OpenShowsMainQuitExitsWithZeroOthersDoNothing) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"open", brought_forward}, {"quit", {"exit 0"}}, {"Quit", {}}, {"", {}}, {"about", {}},
    };
    for (const auto& [id, calls] : cases) {
        fakes::RecordingBackend backend;
        handle_tray_menu_event(fakes::app_over(backend), id);
        EXPECT_EQ(backend.calls, calls) << id;
    }
}

// Both calls share one backend, so this checks that a hidden main window does not block the exit
// that follows.
TEST(TrayMenuEvents, QuitWorksWhileTheMainWindowIsHidden) {
    fakes::RecordingBackend backend;
    const auto app = fakes::app_over(backend);
    shell::WindowEvent close{"main", shell::WindowEvent::Kind::close_requested};
    handle_window_event(app, close);
    handle_tray_menu_event(app, "quit");
    EXPECT_THAT(backend.calls, ElementsAre("hide main", "exit 0"));
}

TEST(TrayIconEvents, OnlyActivationShowsTheMainWindow) {
    const std::vector<std::pair<tray::TrayIconEvent, std::vector<std::string>>> cases{
        {tray::TrayIconEvent::activate, brought_forward},
        {tray::TrayIconEvent::secondary_activate, {}},
        {tray::TrayIconEvent::scroll, {}},
    };
    for (const auto& [event, calls] : cases) {
        fakes::RecordingBackend backend;
        handle_tray_icon_event(fakes::app_over(backend), event);
        // The event is printed as its underlying integer so that a failing case can be identified.
        EXPECT_EQ(backend.calls, calls) << static_cast<int>(event);
    }
}

// The working directory, the handed-over arguments (including "--quit" and "open") and the empty
// last argument are all ignored; the only effect is the usual bring-forward sequence.
TEST(SecondInstance, BringsTheMainWindowForwardAndIgnoresWhatWasHandedOver) {
    fakes::RecordingBackend backend;
    on_second_instance(fakes::app_over(backend), "/home/someone",
                       {"/usr/bin/velmor", "--quit", "open"}, "");
    EXPECT_THAT(backend.calls, ElementsAreArray(brought_forward));
}

}  // namespace
}  // namespace velmor::lib
