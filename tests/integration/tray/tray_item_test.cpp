// The tray item on a private bus, seen from a test notification area: registration (also with a
// watcher that comes late or comes back), properties, the image, activation with its proof of the
// user's action, the menu, and what the main window's close does with and without a host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/tray/status_notifier_item.hpp"
#include "startup/tray_handlers.hpp"
#include "tray_host/main_loop_wait.hpp"
#include "tray_host/recording_backend.hpp"
#include "tray_host/session_bus.hpp"
#include "tray_host/tray_host.hpp"

namespace velmor::tray {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One private session bus for the whole test program: SetUp starts it before any test runs and
// TearDown drops it after the last, so every TrayItemTest connects its host to the same bus and
// items from earlier tests have already left it.
class SessionBusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        auto started = fakes::PrivateSessionBus::start();
        ASSERT_TRUE(started.has_value()) << started.error();
        bus = std::move(*started);
    }
    void TearDown() override { bus.reset(); }

    // Static, so the fixture can read the address without holding the environment; it stays null
    // if the bus could not be started.
    static inline std::unique_ptr<fakes::PrivateSessionBus> bus;
};

// Registered during static initialisation, so the bus is in place before RUN_ALL_TESTS starts any
// test; Google Test owns the environment and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new SessionBusEnvironment());

// The default-constructed middle entry has neither id nor label; MenuIsOpenSeparatorQuit expects
// it to come out as a separator. The ids "open" and "quit" are what on_menu_choice receives, never
// the labels.
const std::vector<MenuEntry> program_menu{{"open", "Open"}, {}, {"quit", "Quit"}};
constexpr const char* item_id = "org.example.TrayTest";

// 32 x 32 RGBA pixels where every pixel and every channel differ, so a byte in the wrong place
// shows.
std::vector<std::uint8_t> distinct_pixels() {
    // 32 * 32 pixels of 4 bytes each: 4096 bytes, the size TrayItem::create accepts for a 32x32
    // image.
    std::vector<std::uint8_t> rgba(32 * 32 * 4);
    for (std::size_t pixel = 0; pixel < 32 * 32; ++pixel) {
        // Each channel is cut to 8 bits. For pixel 300: red 300 % 256 = 44, green 2101 % 256 = 53,
        // blue 3902 % 256 = 62, and alpha 255 - 300 wraps to 211.
        rgba[pixel * 4] = static_cast<std::uint8_t>(pixel);
        rgba[pixel * 4 + 1] = static_cast<std::uint8_t>(pixel * 7 + 1);
        rgba[pixel * 4 + 2] = static_cast<std::uint8_t>(pixel * 13 + 2);
        rgba[pixel * 4 + 3] = static_cast<std::uint8_t>(255 - pixel);
    }
    return rgba;
}

// Each test gets its own host connection on the shared bus, and the handlers from settings()
// append to the vectors below, so a test checks both which events came and their order.
class TrayItemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Connects only; no watcher is started here, so each test decides when one appears and
        // WithoutWatcherTheItemWaitsAndRegistersWhenOneAppears can build an item before there is
        // any.
        auto connected = fakes::TrayHost::connect(SessionBusEnvironment::bus->address());
        ASSERT_TRUE(connected.has_value()) << connected.error();
        host = std::move(*connected);
    }

    // A failed ASSERT here returns only from this helper, not from the test; the caller goes on
    // and its own later checks fail.
    void start_watcher() {
        auto started = host->start_watcher();
        ASSERT_TRUE(started.has_value()) << started.error();
    }

    // The handlers capture this, so they write into this fixture's vectors; every item a test
    // builds is a local of that test and is gone before the fixture is.
    TrayItemSettings settings() {
        TrayItemSettings wanted;
        // Three different texts, so a property that shows the wrong one is caught.
        wanted.id = item_id;
        wanted.title = "Word trainer";
        wanted.tooltip = "Velmor";
        wanted.menu = program_menu;
        // Icon events and menu choices both append their UserAction here, so actions holds one
        // entry per callback in the order they arrived, which the token test indexes into.
        wanted.on_icon_event = [this](TrayIconEvent event, const UserAction& action) {
            icon_events.push_back(event);
            actions.push_back(action);
        };
        wanted.on_menu_choice = [this](const std::string& id, const UserAction& action) {
            choices.push_back(id);
            actions.push_back(action);
        };
        return wanted;
    }

    // EXPECT rather than ASSERT so the helper can still return a value: nullptr on failure, which
    // each caller then checks.
    std::unique_ptr<TrayItem> create(TrayItemSettings wanted) {
        auto made = TrayItem::create(std::move(wanted));
        EXPECT_TRUE(made.has_value()) << made.error();
        return made ? std::move(*made) : nullptr;
    }

    // Starts the watcher, builds an item and waits until it has registered.
    std::unique_ptr<TrayItem> registered_item(TrayItemSettings wanted) {
        // The watcher comes first so the new item can register at once; the count of 1 is right
        // because every test begins with a fresh host that has seen no registrations.
        start_watcher();
        auto item = create(std::move(wanted));
        EXPECT_TRUE(host->wait_for_registrations(1));
        return item;
    }

    // Menu ids are numbers the item gives out, not the settings' string ids, so a test finds an
    // entry by its label. When no entry matches, the test is marked failed and -1 is returned.
    int menu_id_of(const fakes::RegisteredItem& item, const std::string& label) {
        auto layout = host->menu_layout(item);
        EXPECT_TRUE(layout.has_value()) << layout.error();
        if (layout) {
            for (const auto& entry : *layout) {
                if (entry.label == label) return entry.id;
            }
        }
        ADD_FAILURE() << "no menu entry " << label;
        return -1;
    }

    // Replaced partway through RegistersAgainWhenTheWatcherComesBack to stand for a watcher whose
    // connection ended.
    std::unique_ptr<fakes::TrayHost> host;
    std::vector<TrayIconEvent> icon_events;
    std::vector<std::string> choices;
    std::vector<UserAction> actions;  // of every icon event and menu choice, in order
};

TEST_F(TrayItemTest, RegistersUnderItsBusNameAndDescribesItself) {
    auto item = registered_item(settings());
    ASSERT_TRUE(item);
    const auto& registered = host->registrations().at(0);
    EXPECT_EQ(registered.service, item->bus_name());
    EXPECT_THAT(item->bus_name(),
                ::testing::StartsWith("org.kde.StatusNotifierItem-" + std::to_string(getpid())));

    // Each property is read back over the bus and compared with the settings, or with the fixed
    // values Status, Menu path and Category the item reports.
    const std::vector<std::pair<std::string, std::string>> texts{{"Id", item_id},
                                                                 {"Title", "Word trainer"},
                                                                 {"Status", "Active"},
                                                                 {"Menu", "/MenuBar"},
                                                                 {"Category", "ApplicationStatus"}};
    for (const auto& [name, value] : texts) {
        auto got = host->string_property(registered, name);
        ASSERT_TRUE(got.has_value()) << name << ": " << got.error();
        EXPECT_EQ(*got, value) << name;
    }
    // False: the item is not only a menu, and ActivationsReachTheIconHandler shows that Activate
    // calls reach the icon handler.
    auto item_is_menu = host->bool_property(registered, "ItemIsMenu");
    ASSERT_TRUE(item_is_menu.has_value()) << item_is_menu.error();
    EXPECT_FALSE(*item_is_menu);
}

TEST_F(TrayItemTest, TooltipBodyIsTheTextEscapedForMarkup) {
    start_watcher();
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Velmor", "Velmor"},
        {"Words <b>& more</b>", "Words &lt;b&gt;&amp; more&lt;/b&gt;"},
        {"\"quoted\" 'text'", "&quot;quoted&quot; &apos;text&apos;"},
    };
    // The host keeps every registration it has seen; each loop pass adds one, so the count awaited
    // goes 1, 2, 3 while back() is the newest item.
    std::size_t registrations = 0;
    for (const auto& [text, body] : cases) {
        auto wanted = settings();
        wanted.tooltip = text;
        // The item is a local of the loop body, so it is destroyed at the end of each pass before
        // the next one is built.
        auto item = create(std::move(wanted));
        ASSERT_TRUE(host->wait_for_registrations(++registrations));
        auto tooltip = host->tooltip(host->registrations().back());
        ASSERT_TRUE(tooltip.has_value()) << tooltip.error();
        EXPECT_EQ(tooltip->description, body) << text;
        // The text goes only into the tooltip's body, escaped: "<b>&" becomes "&lt;b&gt;&amp;",
        // and both kinds of quotes get entities; the title stays empty.
        EXPECT_EQ(tooltip->title, "") << text;
    }
}

TEST_F(TrayItemTest, IconPixmapCarriesThePixelsAsNetworkOrderArgb) {
    auto wanted = settings();
    wanted.icon_rgba = distinct_pixels();
    // The first pixel gets four easy-to-read bytes, R 0x11, G 0x22, B 0x33, A 0x44, so the
    // expected ARGB order 0x44 0x11 0x22 0x33 is plain.
    wanted.icon_rgba[0] = 0x11;
    wanted.icon_rgba[1] = 0x22;
    wanted.icon_rgba[2] = 0x33;
    wanted.icon_rgba[3] = 0x44;
    const auto rgba = wanted.icon_rgba;
    auto item = registered_item(std::move(wanted));
    ASSERT_TRUE(item);

    auto pixmaps = host->icon_pixmaps(host->registrations().at(0));
    ASSERT_TRUE(pixmaps.has_value()) << pixmaps.error();
    ASSERT_EQ(pixmaps->size(), 1u);
    const auto& pixmap = pixmaps->at(0);
    EXPECT_EQ(pixmap.width, 32);
    EXPECT_EQ(pixmap.height, 32);
    ASSERT_EQ(pixmap.argb.size(), rgba.size());
    EXPECT_THAT(std::vector<std::uint8_t>(pixmap.argb.begin(), pixmap.argb.begin() + 4),
                ElementsAre(0x44, 0x11, 0x22, 0x33));
    // Each pixel's alpha moves to the front and red, green and blue move one place back, with the
    // byte count unchanged.
    for (std::size_t at = 0; at < rgba.size(); at += 4) {
        ASSERT_EQ(pixmap.argb[at], rgba[at + 3]) << "alpha of pixel " << at / 4;
        ASSERT_EQ(pixmap.argb[at + 1], rgba[at]) << "red of pixel " << at / 4;
        ASSERT_EQ(pixmap.argb[at + 2], rgba[at + 1]) << "green of pixel " << at / 4;
        ASSERT_EQ(pixmap.argb[at + 3], rgba[at + 2]) << "blue of pixel " << at / 4;
    }
}

TEST_F(TrayItemTest, AnItemWithoutImageSendsNoPixmap) {
    auto item = registered_item(settings());
    ASSERT_TRUE(item);
    auto pixmaps = host->icon_pixmaps(host->registrations().at(0));
    ASSERT_TRUE(pixmaps.has_value()) << pixmaps.error();
    // No icon_rgba given: the host reads an empty pixmap list, not an empty image.
    EXPECT_THAT(*pixmaps, IsEmpty());
}

TEST_F(TrayItemTest, RefusesBadImagesAndMenusWithAClearText) {
    struct Case {
        std::string name;
        std::function<void(TrayItemSettings&)> spoil;
        std::string text;
    };
    // Each case spoils one field of otherwise good settings; HasSubstr allows more text around the
    // message.
    const std::vector<Case> cases{
        {"short image", [](TrayItemSettings& s) { s.icon_rgba.assign(32 * 32 * 4 - 1, 0); },
         "the image has 4095 bytes, a 32x32 RGBA image has 4096"},
        {"zero width",
         [](TrayItemSettings& s) {
             s.icon_rgba.assign(4, 0);
             // Width 0 with the default height gives "0x32"; the four bytes are set so the size
             // check, not the byte count, is what refuses it.
             s.icon_width = 0;
         },
         "the image size 0x32 is not valid"},
        {"id twice",
         [](TrayItemSettings& s) {
             // program_menu already holds "open", so this entry repeats that id.
             s.menu.push_back({"open", "Open again"});
         },
         "the id \"open\" is used twice"},
        {"no label",
         [](TrayItemSettings& s) {
             s.menu.push_back({"help", ""});
         },
         "the item \"help\" has no label"},
    };
    for (const Case& c : cases) {
        auto wanted = settings();
        c.spoil(wanted);
        auto made = TrayItem::create(std::move(wanted));
        ASSERT_FALSE(made.has_value()) << c.name;
        EXPECT_THAT(made.error(), HasSubstr(c.text)) << c.name;
    }
}

TEST_F(TrayItemTest, ActivationsReachTheIconHandler) {
    auto item = registered_item(settings());
    ASSERT_TRUE(item);
    const auto& registered = host->registrations().at(0);
    // The icon events are checked right after these calls without pumping the main loop, unlike
    // the menu clicks in later tests, which wait with pump_until.
    ASSERT_TRUE(host->activate(registered, 10, 20).has_value());
    ASSERT_TRUE(host->secondary_activate(registered, 10, 20).has_value());
    ASSERT_TRUE(host->activate(registered, 0, 0).has_value());
    EXPECT_THAT(icon_events, ElementsAre(TrayIconEvent::activate, TrayIconEvent::secondary_activate,
                                         TrayIconEvent::activate));
    // Activations never reach the menu handler.
    EXPECT_THAT(choices, IsEmpty());
}

TEST_F(TrayItemTest, MenuIsOpenSeparatorQuit) {
    auto item = registered_item(settings());
    ASSERT_TRUE(item);
    auto layout = host->menu_layout(host->registrations().at(0));
    ASSERT_TRUE(layout.has_value()) << layout.error();
    ASSERT_EQ(layout->size(), 3u);
    // An ordinary entry has an empty type; only the separator has "separator".
    EXPECT_EQ(layout->at(0).type, "");
    EXPECT_EQ(layout->at(0).label, "Open");
    EXPECT_EQ(layout->at(1).type, "separator");
    EXPECT_EQ(layout->at(2).type, "");
    EXPECT_EQ(layout->at(2).label, "Quit");
    for (const auto& entry : *layout) {
        EXPECT_TRUE(entry.enabled) << entry.label;
        EXPECT_TRUE(entry.visible) << entry.label;
    }
}

TEST_F(TrayItemTest, ClickedMenuItemsArriveAsTheirIds) {
    auto item = registered_item(settings());
    ASSERT_TRUE(item);
    const auto& registered = host->registrations().at(0);
    auto layout = host->menu_layout(registered);
    ASSERT_TRUE(layout.has_value()) << layout.error();
    ASSERT_EQ(layout->size(), 3u);

    // A click on the separator, at layout index 1, gives no choice; since exactly two choices
    // arrive, quit then open, it was dropped and the order of clicks is kept.
    ASSERT_TRUE(host->click_menu_item(registered, layout->at(1).id).has_value());
    ASSERT_TRUE(host->click_menu_item(registered, menu_id_of(registered, "Quit")).has_value());
    ASSERT_TRUE(host->click_menu_item(registered, menu_id_of(registered, "Open")).has_value());
    ASSERT_TRUE(fakes::pump_until([&] { return choices.size() >= 2; }));
    EXPECT_THAT(choices, ElementsAre("quit", "open"));
    EXPECT_THAT(icon_events, IsEmpty());
}

TEST_F(TrayItemTest, WithoutWatcherTheItemWaitsAndRegistersWhenOneAppears) {
    auto item = create(settings());
    ASSERT_TRUE(item);
    // Let the item find out that nobody watches before the watcher shows up.
    fakes::pump_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_THAT(host->registrations(), IsEmpty());

    start_watcher();
    ASSERT_TRUE(host->wait_for_registrations(1));
    EXPECT_EQ(host->registrations().at(0).service, item->bus_name());
}

TEST_F(TrayItemTest, RegistersAgainWhenTheWatcherComesBack) {
    auto item = registered_item(settings());
    ASSERT_TRUE(item);

    // Stopping and restarting the watcher on the same host: the host's list keeps the first
    // registration, so the second is number 2.
    host->stop_watcher();
    start_watcher();
    ASSERT_TRUE(host->wait_for_registrations(2));
    EXPECT_EQ(host->registrations().at(1).service, item->bus_name());

    // A watcher that ends with its connection and a new one in its place.
    host.reset();
    auto replacement = fakes::TrayHost::connect(SessionBusEnvironment::bus->address());
    ASSERT_TRUE(replacement.has_value()) << replacement.error();
    host = std::move(*replacement);
    start_watcher();
    ASSERT_TRUE(host->wait_for_registrations(1));
    EXPECT_EQ(host->registrations().at(0).service, item->bus_name());
    auto id = host->string_property(host->registrations().at(0), "Id");
    ASSERT_TRUE(id.has_value()) << id.error();
    EXPECT_EQ(*id, item_id);
}

TEST_F(TrayItemTest, ASecondItemInOneProcessIsRefusedAndTheFirstKeepsWorking) {
    auto first = registered_item(settings());
    ASSERT_TRUE(first);
    // Same settings in the same process: exporting the second item fails, and the first item still
    // takes activations and clicks.
    auto clash = TrayItem::create(settings());
    ASSERT_FALSE(clash.has_value());
    EXPECT_THAT(clash.error(), HasSubstr("tray: cannot export the item: "));

    const auto& registered = host->registrations().at(0);
    ASSERT_TRUE(host->activate(registered, 0, 0).has_value());
    ASSERT_TRUE(host->click_menu_item(registered, menu_id_of(registered, "Open")).has_value());
    ASSERT_TRUE(fakes::pump_until([&] { return !choices.empty(); }));
    EXPECT_THAT(icon_events, ElementsAre(TrayIconEvent::activate));
    EXPECT_THAT(choices, ElementsAre("open"));
}

TEST_F(TrayItemTest, ProgramTrayDrivesTheShellThroughItsHandlers) {
    start_watcher();
    fakes::RecordingBackend backend;
    // The program's own tray built over the recording backend, whose calls and proofs show what
    // the handlers asked of the shell.
    auto tray = startup::create_tray(fakes::app_over(backend), distinct_pixels());
    ASSERT_TRUE(tray.has_value()) << tray.error();
    ASSERT_TRUE(host->wait_for_registrations(1));
    const auto& registered = host->registrations().at(0);

    // Panels list and remember items by Id and Title: the program's own names, never the
    // tray's name inside the program ("main"), which other programs use for their items too.
    const std::vector<std::pair<std::string, std::string>> texts{{"Id", "com.velmor.app"},
                                                                 {"Title", "Velmor"}};
    for (const auto& [name, value] : texts) {
        auto got = host->string_property(registered, name);
        ASSERT_TRUE(got.has_value()) << name << ": " << got.error();
        EXPECT_EQ(*got, value) << name;
    }
    auto tooltip = host->tooltip(registered);
    auto pixmaps = host->icon_pixmaps(registered);
    ASSERT_TRUE(tooltip && pixmaps);
    EXPECT_EQ(tooltip->description, "Velmor");
    ASSERT_EQ(pixmaps->size(), 1u);
    EXPECT_EQ(pixmaps->at(0).argb.size(), 32u * 32u * 4u);

    // The token goes ahead of the activation that uses it; the activation then brings the main
    // window up with unminimize, show and focus, in that order.
    ASSERT_TRUE(host->provide_activation_token(registered, "activation-token").has_value());
    ASSERT_TRUE(host->activate(registered, 1, 1).has_value());
    EXPECT_THAT(backend.calls, ElementsAre("unminimize main", "show main", "focus main"));

    backend.calls.clear();
    ASSERT_TRUE(host->click_menu_item(registered, menu_id_of(registered, "Open"), 777).has_value());
    ASSERT_TRUE(fakes::pump_until([&] { return backend.calls.size() >= 3; }));
    EXPECT_THAT(backend.calls, ElementsAre("unminimize main", "show main", "focus main"));
    // Two proofs: the activation's, carrying the token, and the click's, carrying time 777 and no
    // token, since the activation already used "activation-token".
    ASSERT_EQ(backend.proofs.size(), 2u);
    EXPECT_EQ(backend.proofs[0].activation_token, "activation-token");
    EXPECT_EQ(backend.proofs[1].event_time, 777u);
    EXPECT_EQ(backend.proofs[1].activation_token, "");

    backend.calls.clear();
    ASSERT_TRUE(host->click_menu_item(registered, menu_id_of(registered, "Quit")).has_value());
    ASSERT_TRUE(fakes::pump_until([&] { return !backend.calls.empty(); }));
    // Quit exits with status 0.
    EXPECT_THAT(backend.calls, ElementsAre("exit 0"));
}

TEST_F(TrayItemTest, ActivationTokenAndClickTimeTravelWithTheNextActivationOnly) {
    auto item = registered_item(settings());
    ASSERT_TRUE(item);
    const auto& registered = host->registrations().at(0);
    const int open = menu_id_of(registered, "Open");

    ASSERT_TRUE(host->provide_activation_token(registered, "token-1").has_value());
    ASSERT_TRUE(host->activate(registered, 5, 5).has_value());
    ASSERT_TRUE(host->activate(registered, 5, 5).has_value());
    ASSERT_TRUE(host->provide_activation_token(registered, "token-2").has_value());
    ASSERT_TRUE(host->click_menu_item(registered, open, 4242).has_value());
    // The menu click arrives later than the activations, so the loop is pumped until three actions
    // are in: token-1 with the first activation, none with the second, then 4242 with token-2.
    ASSERT_TRUE(fakes::pump_until([&] { return actions.size() >= 3; }));
    // A token longer than the item keeps is dropped, and one before it does not linger.
    ASSERT_TRUE(host->provide_activation_token(registered, "token-3").has_value());
    // One byte over max_token_bytes: this token is dropped and token-3 before it is cleared, so
    // the next activation carries neither.
    ASSERT_TRUE(
        host->provide_activation_token(registered, std::string(TrayItem::max_token_bytes + 1, 't'))
            .has_value());
    ASSERT_TRUE(host->activate(registered, 5, 5).has_value());

    ASSERT_EQ(actions.size(), 4u);
    const std::vector<std::pair<std::uint32_t, std::string>> expected{
        {0, "token-1"}, {0, ""}, {4242, "token-2"}, {0, ""}};
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(actions[at].timestamp, expected[at].first) << at;
        EXPECT_EQ(actions[at].activation_token, expected[at].second) << at;
    }
}

TEST_F(TrayItemTest, FollowsWhetherTheWatcherHasAHost) {
    // No host while the item starts: on_host_change stays quiet until one comes, and each later
    // change gives exactly one call.
    host->set_host_registered(false);
    std::vector<bool> changes;
    auto wanted = settings();
    wanted.on_host_change = [&](bool present) { changes.push_back(present); };
    auto item = registered_item(std::move(wanted));
    ASSERT_TRUE(item);
    // Let the answer about the host arrive: nothing changes, there is none.
    fakes::pump_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(item->has_host());

    host->set_host_registered(true);
    ASSERT_TRUE(fakes::pump_until([&] { return item->has_host(); }));
    host->set_host_registered(false);
    ASSERT_TRUE(fakes::pump_until([&] { return !item->has_host(); }));
    host->set_host_registered(true);
    ASSERT_TRUE(fakes::pump_until([&] { return item->has_host(); }));
    host->stop_watcher();
    ASSERT_TRUE(fakes::pump_until([&] { return !item->has_host(); }));
    // Three host changes and the watcher's stop, four calls in all; stopping the watcher counts as
    // losing the host.
    EXPECT_THAT(changes, ElementsAre(true, false, true, false));
}

// The program's close rule against the real item: the window is hidden only while a host shows
// the icon that brings it back; otherwise it is minimised and stays in the task bar.
TEST_F(TrayItemTest, ClosingMainMinimisesWithoutAHostAndHidesWithOne) {
    host->set_host_registered(false);
    start_watcher();
    fakes::RecordingBackend backend;
    const auto app = fakes::app_over(backend);
    // An empty image; the close rule depends only on has_host.
    auto tray = startup::create_tray(app, {});
    ASSERT_TRUE(tray.has_value()) << tray.error();
    ASSERT_TRUE(host->wait_for_registrations(1));
    // Runs the loop for 200 ms so the item's first answer about the host, none, has arrived before
    // the first close.
    fakes::pump_until([] { return false; }, std::chrono::milliseconds(200));

    auto close_main = [&] {
        backend.calls.clear();
        // Every close is prevented; only what happens to the window changes: "minimize main"
        // without a host, "hide main" with one.
        shell::WindowEvent close{"main", shell::WindowEvent::Kind::close_requested};
        startup::handle_window_event(app, close);
        EXPECT_TRUE(close.close_prevented);
        return backend.calls;
    };
    EXPECT_THAT(close_main(), ElementsAre("minimize main"));

    host->set_host_registered(true);
    ASSERT_TRUE(fakes::pump_until([&] { return (*tray)->has_host(); }));
    EXPECT_THAT(close_main(), ElementsAre("hide main"));

    host->stop_watcher();
    ASSERT_TRUE(fakes::pump_until([&] { return !(*tray)->has_host(); }));
    EXPECT_THAT(close_main(), ElementsAre("minimize main"));
}

}  // namespace
}  // namespace velmor::tray
