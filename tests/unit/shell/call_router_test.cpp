// The road of one page call: origin check, access grants, the shell's platform commands, the
// program's handler and the not-found answer, with every reply settled exactly once.
#include "shell/call_router.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "shell/access_grants.hpp"
#include "shell/access_grants_table.hpp"

namespace {

using namespace velmor::shell;
using nlohmann::json;

// Windows by label, with what was asked of them.
class FakeBackend final : public Backend {
  public:
    // Starts with the single window "main", so get_all_windows answers ["main"] unless a test
    // replaces the labels.
    std::vector<std::string> labels{"main"};
    // focused, closed and created record only calls that passed the label check, so a refused or
    // failed call leaves them unchanged.
    std::vector<std::string> focused;
    std::vector<std::string> closed;
    std::vector<WindowDefinition> created;

    // Runs the work at once on the calling thread, so a reply is settled before route returns and
    // the test can read it right away.
    void post_to_interface(std::function<void()> work) override { work(); }
    void emit_to_all(const std::string&, const json&) override {}
    void request_exit(int) override {}
    bool has_window(const std::string& label) override {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }
    std::expected<void, std::string> show_window(const std::string& label) override {
        // show, hide and unminimize only check that the label exists and record nothing.
        return check(label);
    }
    std::expected<void, std::string> hide_window(const std::string& label) override {
        return check(label);
    }
    std::expected<void, std::string> unminimize_window(const std::string& label) override {
        return check(label);
    }
    std::expected<void, std::string> focus_window(const std::string& label) override {
        // An unknown label returns the check's error ("no window <label>") before anything is
        // recorded.
        if (auto found = check(label); !found) return found;
        focused.push_back(label);
        return {};
    }
    std::expected<void, std::string> close_window(const std::string& label) override {
        if (auto found = check(label); !found) return found;
        closed.push_back(label);
        return {};
    }
    std::vector<std::string> window_labels() override { return labels; }
    // A second window with a label already in use fails with "taken". On success the label is
    // added, so has_window and later creates see it.
    std::expected<void, std::string> create_window(const WindowDefinition& definition) override {
        if (has_window(definition.label)) return std::unexpected(std::string("taken"));
        created.push_back(definition);
        labels.push_back(definition.label);
        return {};
    }

  private:
    std::expected<void, std::string> check(const std::string& label) {
        if (has_window(label)) return {};
        return std::unexpected("no window " + label);
    }
};

// How a reply was settled: `count` lets a test assert that the reply callback ran exactly once,
// and `ok` and `text` keep the last answer.
struct Settled {
    int count = 0;
    bool ok = false;
    std::string text;
};

class CallRouterTest : public testing::Test {
  protected:
    // Uses the table that build_access_grant_table produces, so the grant cases below check that
    // table's rules. The body points the core at the fake backend after all members are built.
    CallRouterTest() : core_(std::make_shared<AppCore>()), grants_(*build_access_grant_table()) {
        core_->backend = &backend_;
    }

    // Each router gets fresh platform services over the fixture's backend, event bus and grants,
    // with the app name, version and identifier that the plugin:app commands answer.
    CallRouter router(CommandHandler handler = {}) {
        PlatformServices services{
            &backend_,
            &events_,
            &grants_,
            {"velmor", "0.3.2", "com.velmor.app"},
            [this](const std::string& url) -> std::expected<void, std::string> {
                // Every address handed to the opener is recorded before the outcome is chosen, so
                // a failed open still shows that it reached the opener.
                opened_.push_back(url);
                // Any address containing "broken" fails with "no handler", which lets a test see
                // the opener's own error passed through.
                if (url.find("broken") != std::string::npos) {
                    return std::unexpected(std::string("no handler"));
                }
                return {};
            }};
        // The not-found text is "Command <name> not found", which the tests match for unknown and
        // unhandled commands.
        return CallRouter(
            AppHandle(core_), std::move(services), std::move(handler),
            [](std::string_view name) { return "Command " + std::string(name) + " not found"; });
    }

    // Routes one call and answers how its reply was settled.
    Settled call(CallRouter& router, const std::string& label, const std::string& name,
                 CommandArgs args, const std::string& page = "velmor://localhost/") {
        // Shared, so the reply callback and this function update and read the same record.
        auto settled = std::make_shared<Settled>();
        auto reply = std::make_shared<ReplyTarget>([settled](bool ok, std::string text) {
            ++settled->count;
            settled->ok = ok;
            settled->text = std::move(text);
        });
        // The page defaults to the root of the embedded origin, so calls pass the origin check
        // unless a test gives another page.
        router.route(CallSource{label, page}, BridgeCall{name, std::move(args)}, reply);
        // Returns a snapshot taken when route returns. Because the backend posts work inline, that
        // snapshot already holds the answer.
        return *settled;
    }

    std::shared_ptr<AppCore> core_;
    FakeBackend backend_;
    EventBus events_;
    AccessGrantTable grants_;
    std::vector<std::string> opened_;
};

TEST_F(CallRouterTest, AnswersPlatformCommandsUnderTheGrants) {
    auto routes = router();
    struct Case {
        const char* label;
        const char* name;
        const char* args;
        bool ok;
        std::string text;
    };
    // Refusals read "Command <name> not allowed by ACL". The cases show grants are per window
    // label and per command: "about" may ask for the version but not for focus, close, create or
    // open, and "main2" gets nothing although it only differs from "main" by a suffix.
    const std::string denied = " not allowed by ACL";
    const Case cases[] = {
        {"main", "plugin:window|get_all_windows", "{}", true, R"(["main"])"},
        {"main", "plugin:app|name", "{}", true, R"("velmor")"},
        {"about", "plugin:app|version", "{}", true, R"("0.3.2")"},
        {"main", "plugin:app|identifier", "{}", true, R"("com.velmor.app")"},
        {"main", "plugin:window|close", R"({"label":"main"})", false,
         "Command plugin:window|close" + denied},
        {"about", "plugin:window|set_focus", R"({"label":"main"})", false,
         "Command plugin:window|set_focus" + denied},
        {"about", "plugin:webview|create_webview_window", R"({"options":{"label":"x"}})", false,
         "Command plugin:webview|create_webview_window" + denied},
        {"about", "plugin:opener|open_url", R"({"url":"https://example.invalid"})", false,
         "Command plugin:opener|open_url" + denied},
        {"main2", "plugin:app|name", "{}", false, "Command plugin:app|name" + denied},
        {"main", "plugin:window|show", R"({"label":"main"})", false,
         "Command plugin:window|show" + denied},
        {"main", "plugin:unknown|thing", "{}", false, "Command plugin:unknown|thing" + denied},
        // Granted, but the shell has no such command.
        {"main", "plugin:path|join", "{}", false, "Command plugin:path|join not found"},
        {"main", "plugin:window|set_focus", R"({"label":"nobody"})", false, "no window nobody"},
        {"main", "plugin:window|set_focus", "{}", false,
         "invalid args `label` for command `plugin:window|set_focus`: command "
         "plugin:window|set_focus "
         "missing required key label"},
        {"main", "plugin:window|set_focus", R"({"label":1})", false,
         "invalid args `label` for command `plugin:window|set_focus`: expected a string, found "
         "number"},
    };
    // Each call, granted or refused, must settle its reply exactly once.
    for (const auto& c : cases) {
        auto settled = call(routes, c.label, c.name, json::parse(c.args));
        EXPECT_EQ(settled.count, 1) << c.name;
        EXPECT_EQ(settled.ok, c.ok) << c.label << " " << c.name;
        EXPECT_EQ(settled.text, c.text) << c.label << " " << c.name;
    }
    // None of the refused or failed calls above reached a recording backend method.
    EXPECT_TRUE(backend_.focused.empty());
    EXPECT_TRUE(backend_.closed.empty());
    EXPECT_TRUE(backend_.created.empty());
}

TEST_F(CallRouterTest, ClosesAndFocusesWindowsByLabel) {
    auto routes = router();
    // Replaces the window list so "about" exists. A successful window command answers the JSON
    // text "null".
    backend_.labels = {"main", "about"};
    EXPECT_EQ(call(routes, "main", "plugin:window|set_focus", json{{"label", "about"}}).text,
              "null");
    EXPECT_EQ(call(routes, "about", "plugin:window|close", json{{"label", "about"}}).text, "null");
    EXPECT_EQ(backend_.focused, std::vector<std::string>{"about"});
    EXPECT_EQ(backend_.closed, std::vector<std::string>{"about"});
}

TEST_F(CallRouterTest, CreatesAWindowFromThePagesOptions) {
    auto routes = router();
    // Window options are read from the nested "options" object; for example "resizable":false
    // reaches the backend definition as false.
    auto settled = call(routes, "main", "plugin:webview|create_webview_window",
                        json::parse(R"({"options":{"label":"about","url":"about.html","width":360,
                                        "height":260,"resizable":false,"center":true,"title":"About Velmor"}})"));
    EXPECT_TRUE(settled.ok) << settled.text;
    ASSERT_EQ(backend_.created.size(), 1u);
    EXPECT_EQ(backend_.created[0].label, "about");
    EXPECT_FALSE(backend_.created[0].resizable);

    auto again = call(routes, "main", "plugin:webview|create_webview_window",
                      json::parse(R"({"options":{"label":"about"}})"));
    // The backend's error text "taken" is passed to the page unchanged.
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.text, "taken");

    auto bad = call(routes, "main", "plugin:webview|create_webview_window",
                    json::parse(R"({"options":{"label":"x","width":"wide"}})"));
    // A non-numeric width is refused while the options are read, naming the option, so the backend
    // is never asked. The created count below stays at 1.
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(
        bad.text,
        "invalid args `options` for command `plugin:webview|create_webview_window`: invalid window "
        "option `width`: expected a number");
    EXPECT_EQ(backend_.created.size(), 1u);
}

TEST_F(CallRouterTest, OpensOnlyAddressesInsideTheScope) {
    auto routes = router();
    struct Case {
        json args;
        bool ok;
        const char* text;
    };
    // https and mailto addresses go to the opener. file and ftp are refused with "Not allowed to
    // open url <url>", with " with <program>" added when one is given. A named program on an
    // allowed address is refused separately, so the scope check runs first.
    const Case cases[] = {
        {{{"url", "https://example.invalid/changelog"}}, true, "null"},
        {{{"url", "mailto:someone@example.invalid"}}, true, "null"},
        {{{"url", "file:///etc/passwd"}}, false, "Not allowed to open url file:///etc/passwd"},
        {{{"url", "ftp://example.invalid/"}},
         false,
         "Not allowed to open url ftp://example.invalid/"},
        {{{"url", "file:///etc/passwd"}, {"with", "sh"}},
         false,
         "Not allowed to open url file:///etc/passwd with sh"},
        {{{"url", "https://example.invalid/"}, {"with", "firefox"}},
         false,
         "Opening an address with a named program is not supported: firefox"},
        {{{"url", "https://broken.invalid/"}}, false, "no handler"},
    };
    for (const auto& c : cases) {
        auto settled = call(routes, "main", "plugin:opener|open_url", c.args);
        EXPECT_EQ(settled.ok, c.ok) << c.args.dump();
        EXPECT_EQ(settled.text, c.text) << c.args.dump();
    }
    // Refused addresses never reach the opener.
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.invalid/changelog",
                                                 "mailto:someone@example.invalid",
                                                 "https://broken.invalid/"}));
}

TEST_F(CallRouterTest, SubscribesThroughTheEventCommands) {
    auto routes = router();
    // listen answers with the subscription id as its reply text, and a negative handler number is
    // refused while the arguments are read.
    auto listened =
        call(routes, "main", "plugin:event|listen",
             json{{"event", "update-available"}, {"target", {{"kind", "Any"}}}, {"handler", 3}});
    ASSERT_TRUE(listened.ok) << listened.text;
    // A null payload is used here only to count subscribers of the event.
    ASSERT_EQ(events_.deliveries("update-available", nullptr).size(), 1u);

    auto bad = call(routes, "main", "plugin:event|listen",
                    json{{"event", "update-available"}, {"handler", -1}});
    EXPECT_EQ(bad.text,
              "invalid args `handler` for command `plugin:event|listen`: expected a non-negative "
              "integer, "
              "found number");

    auto unlistened =
        call(routes, "main", "plugin:event|unlisten",
             json{{"event", "update-available"}, {"eventId", json::parse(listened.text)}});
    EXPECT_EQ(unlistened.text, "null");
    EXPECT_TRUE(events_.deliveries("update-available", nullptr).empty());
}

TEST_F(CallRouterTest, RefusesBytesForAPlatformCommandThatReadsArguments) {
    auto routes = router();
    // A bytes payload cannot supply the named key that set_focus reads, so the call fails on
    // "label". get_all_windows reads no keys and accepts bytes, even an empty vector.
    auto settled = call(routes, "main", "plugin:window|set_focus", std::vector<std::uint8_t>{1, 2});
    EXPECT_EQ(settled.text,
              "invalid args `label` for command `plugin:window|set_focus`: command "
              "plugin:window|set_focus "
              "expected a value for key label but the IPC call used a bytes payload");
    EXPECT_EQ(
        call(routes, "main", "plugin:window|get_all_windows", std::vector<std::uint8_t>{}).text,
        R"(["main"])");
}

TEST_F(CallRouterTest, HandsOwnCommandsToTheHandlerFromEitherWindow) {
    std::vector<std::string> seen;
    // The handler returns false for any name it does not serve, which sends the call on to the
    // not-found answer. Returning true means it took the reply.
    auto routes = router([&](const AppHandle&, CommandCall command) {
        if (command.name != "get_topics") return false;
        seen.push_back(command.name);
        command.reply.resolve(json::array());
        return true;
    });
    // The program's own commands are handed over whatever the window label, even one the grants
    // never name, as long as the page is on the embedded origin.
    for (const char* label : {"main", "about", "anything"}) {
        auto settled = call(routes, label, "get_topics", json::object());
        EXPECT_TRUE(settled.ok) << label;
        EXPECT_EQ(settled.text, "[]");
        EXPECT_EQ(settled.count, 1);
    }
    EXPECT_EQ(seen.size(), 3u);
    // Names are matched exactly, so "Get_Topics" is not "get_topics" and gets the not-found
    // answer.
    auto missing = call(routes, "main", "Get_Topics", json::object());
    EXPECT_EQ(missing.count, 1);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, "Command Get_Topics not found");
}

TEST_F(CallRouterTest, RefusesEveryCallFromAPageOutsideTheEmbeddedOrigin) {
    bool reached = false;
    // The handler marks `reached` if it is ever called; the assertion at the end shows the origin
    // check refused the calls before any handler or platform command ran.
    auto routes = router([&](const AppHandle&, CommandCall) { return reached = true; });
    for (const char* name : {"get_topics", "plugin:app|name"}) {
        // A page outside the embedded origin is refused with "Command <name> not allowed from page
        // <page>", for the program's own commands and platform commands alike.
        auto settled = call(routes, "main", name, json::object(), "https://example.invalid/");
        EXPECT_FALSE(settled.ok);
        EXPECT_EQ(settled.text, std::string("Command ") + name +
                                    " not allowed from page https://example.invalid/");
    }
    EXPECT_FALSE(reached);
}

TEST_F(CallRouterTest, AnswersACommandWhoseHandlerThrows) {
    // An exception from the handler is caught and turned into one failed reply, "command <name>
    // failed: <what()>".
    auto routes =
        router([](const AppHandle&, CommandCall) -> bool { throw std::runtime_error("boom"); });
    auto settled = call(routes, "main", "get_topics", json::object());
    EXPECT_EQ(settled.count, 1);
    EXPECT_FALSE(settled.ok);
    EXPECT_EQ(settled.text, "command get_topics failed: boom");
}

TEST_F(CallRouterTest, AHandlerThatAnsweredAndStillReturnsFalseAnswersOnce) {
    // The handler settles the reply and still returns false. The router sends no not-found answer
    // over it, so there is one reply carrying "1".
    auto routes = router([](const AppHandle&, CommandCall command) {
        command.reply.resolve(json(1));
        return false;
    });
    auto settled = call(routes, "main", "get_topics", json::object());
    EXPECT_EQ(settled.count, 1);
    EXPECT_EQ(settled.text, "1");
}

TEST(BridgeMessage, ReadsCallsAndRefusesTheRest) {
    // A message is a JSON object with a string "command". Its "args" become a JSON value, or an
    // empty object when missing (see the bare case).
    auto plain = parse_bridge_message(R"({"command":"add_word","args":{"word":"x"}})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "add_word");
    EXPECT_EQ(std::get<json>(plain->args), json({{"word", "x"}}));

    auto bare = parse_bridge_message(R"({"command":"get_topics"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(std::get<json>(bare->args), json::object());

    // A "bytes" array becomes a byte vector; each element must be an integer from 0 to 255.
    auto bytes = parse_bridge_message(R"({"command":"c","bytes":[0,127,255]})");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->args),
              (std::vector<std::uint8_t>{0, 127, 255}));

    // Each of these fails with the single text "malformed bridge message": empty text, a
    // non-object, a missing or non-string command, out-of-range or non-array bytes, trailing text
    // after the object, or a bare string.
    for (const char* text : {"", "[]", "{}", R"({"command":5})", R"({"command":"c","bytes":[256]})",
                             R"({"command":"c","bytes":[-1]})", R"({"command":"c","bytes":"ab"})",
                             R"({"command":"c"} trailing)", "\"just text\""}) {
        auto call = parse_bridge_message(text);
        ASSERT_FALSE(call) << text;
        EXPECT_EQ(call.error(), "malformed bridge message") << text;
    }
}

TEST(BridgeMessage, LoneSurrogatesInPageStringsArriveAsReplacementCharacters) {
    // What JSON.stringify writes for page strings: a lone half of a pair is an escape of its own.
    struct Case {
        const char* name;
        std::string word;  // the JSON text between the quotes of "word"
        std::string expected;
    };
    // The UTF-8 bytes of U+FFFD, the replacement character, which takes the place of each lone
    // surrogate half.
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"lone high surrogate", R"(a\ud83dz)", "a" + replacement + "z"},
        {"lone low surrogate", R"(a\uDE00z)", "a" + replacement + "z"},
        {"high surrogate at the end", R"(ab\ud83d)", "ab" + replacement},
        {"two high surrogates then a pair", R"(\ud83d\ud83d\ude00)",
         replacement + "\xF0\x9F\x98\x80"},
        {"low before high is two lone halves", R"(\ude00\ud83d)", replacement + replacement},
        {"a whole pair is kept", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"an escaped backslash before u is no escape", R"(\\ud83d)", "\\ud83d"},
        {"other escapes are kept", R"(\"\n\u00e9\u0000)", std::string("\"\n\xC3\xA9\0", 5)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The word is spliced into the JSON text as written, so its escapes reach the parser
        // unchanged.
        auto call = parse_bridge_message(R"({"command":"add_word","args":{"word":")" + test.word +
                                         R"("}})");
        ASSERT_TRUE(call) << call.error();
        EXPECT_EQ(std::get<json>(call->args).at("word").get<std::string>(), test.expected);
    }
    // A broken escape is still a malformed message, not a replaced one.
    for (const char* text :
         {R"({"command":"c","args":{"w":"\ud83"}})", R"({"command":"c","args":{"w":"\q"}})"}) {
        auto call = parse_bridge_message(text);
        ASSERT_FALSE(call) << text;
        EXPECT_EQ(call.error(), "malformed bridge message") << text;
    }
}

}  // namespace
