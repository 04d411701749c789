// Without a session bus the tray item cannot be built, and says why. A process of its own, since
// the session bus a process first reaches is kept for its whole life.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/tray/status_notifier_item.hpp"

namespace velmor::tray {
namespace {

TEST(TrayWithoutBus, BuildingTheItemFailsWithAClearText) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-velmor-test/bus", 1);
    unsetenv("DISPLAY");
    TrayItemSettings settings;
    settings.id = "main";
    settings.tooltip = "Velmor";
    settings.menu = {{"open", "Open"}, {}, {"quit", "Quit"}};
    auto item = TrayItem::create(std::move(settings));
    ASSERT_FALSE(item.has_value());
    EXPECT_TRUE(item.error().starts_with("tray: no session bus: ")) << item.error();
}

}  // namespace
}  // namespace velmor::tray
