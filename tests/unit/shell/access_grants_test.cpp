// The access grants: the table's content, the per-window decisions with their rejection texts,
// and the opener's address scope.
#include "shell/access_grants.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access_grants_table.hpp"

namespace {

using velmor::shell::access_grant_table;
using velmor::shell::AccessGrantTable;
using velmor::shell::authorize_platform_command;
using velmor::shell::check_open_url_scope;
using velmor::shell::GlobPattern;
using velmor::shell::GrantContext;
using velmor::shell::GrantEntry;

// This is the exact refusal text authorize_platform_command returns for a key, used by every
// negative decision check.
std::string acl_refusal(std::string_view key) {
    return "Command " + std::string(key) + " not allowed by ACL";
}

// Each entry's window pattern texts are flattened in entry order. Since each real entry has one
// pattern, a key granted to both windows gives {"about", "main"}.
std::vector<std::string> window_labels(const std::vector<GrantEntry>& entries) {
    std::vector<std::string> labels;
    for (const auto& entry : entries) {
        for (const auto& pattern : entry.window_patterns) labels.push_back(pattern.text());
    }
    return labels;
}

// ---- The table's content ----------------------------------------------------------------

TEST(AccessGrantTable, HoldsTheStatedNumbersOfKeysEntriesAndScopes) {
    // A key counts for a window only when that label appears exactly once, so a duplicated entry
    // would lower the window's count.
    const auto& table = access_grant_table();
    std::size_t entries = 0, main = 0, about = 0, both = 0;
    for (const auto& [key, grant] : table.allowed_commands) {
        entries += grant.size();
        auto labels = window_labels(grant);
        bool to_main = std::count(labels.begin(), labels.end(), "main") == 1;
        bool to_about = std::count(labels.begin(), labels.end(), "about") == 1;
        main += to_main;
        about += to_about;
        both += to_main && to_about;
    }
    // The figures agree: keys reaching either window number 108 + 89 - 88 = 109, and with one
    // entry per window grant there are 108 + 89 = 197 entries.
    EXPECT_EQ(table.allowed_commands.size(), 109u);
    EXPECT_EQ(entries, 197u);
    EXPECT_EQ(main, 108u);
    EXPECT_EQ(about, 89u);
    EXPECT_EQ(both, 88u);
    // The real table has no deny entries and no per-command scopes.
    EXPECT_TRUE(table.denied_commands.empty());
    EXPECT_TRUE(table.command_scopes.empty());

    std::size_t permissions = 0;
    for (const auto& [name, entry] : table.catalogue) permissions += entry.permissions.size();
    EXPECT_EQ(table.catalogue.size(), 12u);
    // 357 is the 178 offered commands each with an allow and a deny permission (356), plus the
    // opener's allow-default-urls.
    EXPECT_EQ(permissions, 357u);
}

// Each key is sorted by its component and by whether it reaches both windows, main only or about
// only.
TEST(AccessGrantTable, GrantsEachComponentToTheStatedWindows) {
    struct Case {
        std::string component;
        std::size_t both, main_only, about_only;
    };
    const std::vector<Case> cases = {
        {"app", 7, 0, 0},     {"event", 4, 0, 0},         {"image", 5, 0, 0},
        {"menu", 22, 0, 0},   {"notification", 0, 16, 0}, {"opener", 0, 2, 0},
        {"path", 8, 0, 0},    {"resources", 1, 0, 0},     {"tray", 11, 0, 0},
        {"webview", 4, 1, 0}, {"window", 26, 1, 1},
    };
    std::map<std::string, Case> counted;
    for (const auto& [key, grant] : access_grant_table().allowed_commands) {
        ASSERT_TRUE(key.starts_with("plugin:")) << key;
        auto bar = key.find('|');
        ASSERT_NE(bar, std::string::npos) << key;
        // 7 is the length of plugin:, so this takes the text up to the bar, e.g. window in
        // plugin:window|close.
        auto component = key.substr(7, bar - 7);
        auto& count = counted.try_emplace(component, Case{component, 0, 0, 0}).first->second;
        auto labels = window_labels(grant);
        // Labels come in entry order, and about precedes main.
        if (labels == std::vector<std::string>{"about", "main"}) {
            ++count.both;
        } else if (labels == std::vector<std::string>{"main"}) {
            ++count.main_only;
        } else if (labels == std::vector<std::string>{"about"}) {
            ++count.about_only;
        } else {
            ADD_FAILURE() << key << " has entries for an unexpected set of windows";
        }
    }
    // The columns sum to 88 both, 20 main only and 1 about only: 109 keys, so main has 108 and
    // about 89, as above.
    ASSERT_EQ(counted.size(), cases.size());
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.component);
        // operator[] would insert an all-zero row for a missing component, which then fails the
        // comparisons below.
        const auto& got = counted[expected.component];
        EXPECT_EQ(got.both, expected.both);
        EXPECT_EQ(got.main_only, expected.main_only);
        EXPECT_EQ(got.about_only, expected.about_only);
    }
}

// One window pattern per entry, no web view pattern and no scope index are what let window_labels
// treat one entry as one window.
TEST(AccessGrantTable, EveryEntryIsForLocalPagesOfOneExactlyNamedWindow) {
    for (const auto& [key, grant] : access_grant_table().allowed_commands) {
        SCOPED_TRACE(key);
        for (const auto& entry : grant) {
            EXPECT_EQ(entry.context, GrantContext::local);
            ASSERT_EQ(entry.window_patterns.size(), 1u);
            EXPECT_TRUE(entry.webview_patterns.empty());
            EXPECT_FALSE(entry.scope_number.has_value());
        }
    }
}

// The opener's only global scope allows mail, telephone, http and https patterns in this order and
// denies none. The catalogue's allow-default-urls carries the same list and no commands.
TEST(AccessGrantTable, OpenerScopeHoldsTheFourAddressPatternsInOrder) {
    const auto& table = access_grant_table();
    const std::vector<nlohmann::json> patterns = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    ASSERT_EQ(table.global_scopes.size(), 1u);
    const auto& scope = table.global_scopes.at("opener");
    EXPECT_EQ(scope.allowed, patterns);
    EXPECT_TRUE(scope.denied.empty());

    const auto& default_urls = table.catalogue.at("opener").permissions.at("allow-default-urls");
    EXPECT_EQ(default_urls.scope.allowed, patterns);
    EXPECT_TRUE(default_urls.allowed_commands.empty());
    EXPECT_TRUE(default_urls.denied_commands.empty());
}

// Each permission count is twice the command count, except the opener's 3 commands with 7
// permissions, the extra one being allow-default-urls.
TEST(AccessGrantCatalogue, EntriesOfferTheStatedCommandsAndDefaultSets) {
    struct Case {
        std::string name;
        std::size_t commands, permissions, default_set;
    };
    const std::vector<Case> cases = {
        {"core", 0, 0, 9},
        {"core:app", 14, 28, 7},
        {"core:event", 4, 8, 4},
        {"core:image", 5, 10, 5},
        {"core:menu", 22, 44, 22},
        {"core:path", 8, 16, 8},
        {"core:resources", 1, 2, 1},
        {"core:tray", 11, 22, 11},
        {"core:webview", 18, 36, 4},
        {"core:window", 76, 152, 26},
        {"notification", 16, 32, 16},
        {"opener", 3, 7, 3},
    };
    const auto& catalogue = access_grant_table().catalogue;
    ASSERT_EQ(catalogue.size(), cases.size());
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        ASSERT_TRUE(catalogue.contains(expected.name));
        const auto& entry = catalogue.at(expected.name);
        std::size_t commands = 0;
        for (const auto& [id, permission] : entry.permissions) {
            commands += permission.allowed_commands.size();
        }
        EXPECT_EQ(commands, expected.commands);
        EXPECT_EQ(entry.permissions.size(), expected.permissions);
        EXPECT_EQ(entry.default_set.identifier, "default");
        EXPECT_EQ(entry.default_set.permissions.size(), expected.default_set);
        EXPECT_TRUE(entry.permission_sets.empty());
        // Core has no permissions of its own; its default set lists other entries' default sets by
        // entry-qualified names.
        if (expected.name == "core") continue;  // its default set names the others' sets
        for (const auto& id : entry.default_set.permissions) {
            EXPECT_TRUE(entry.permissions.contains(id)) << id;
        }
    }
}

TEST(AccessGrantCatalogue, DefaultSetsThatAreNotAllOfAnEntryKeepTheirStatedOrder) {
    using Ids = std::vector<std::string>;
    const std::vector<std::pair<std::string, Ids>> cases = {
        {"core",
         {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
          "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
          "core:tray:default"}},
        {"core:resources", {"allow-close"}},
        {"core:webview",
         {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
          "allow-internal-toggle-devtools"}},
        {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
    };
    // The exact order of these default sets is pinned, not just their size.
    for (const auto& [name, ids] : cases) {
        EXPECT_EQ(access_grant_table().catalogue.at(name).default_set.permissions, ids) << name;
    }
}

// Each offered command has "allow-" and "deny-" + its name with "_" as "-", allowing or denying
// exactly that command; the opener's "allow-default-urls" is the only other permission.
TEST(AccessGrantCatalogue, PermissionsFollowTheNamingRule) {
    // This turns a command name into the form used in permission ids, e.g. set_focus becomes
    // set-focus.
    auto dashed = [](std::string text) {
        std::ranges::replace(text, '_', '-');
        return text;
    };
    for (const auto& [name, entry] : access_grant_table().catalogue) {
        for (const auto& [id, permission] : entry.permissions) {
            SCOPED_TRACE(name + " " + id);
            EXPECT_EQ(permission.identifier, id);
            // allow-default-urls carries only a scope, so the naming checks do not apply to it.
            if (name == "opener" && id == "allow-default-urls") continue;
            EXPECT_TRUE(permission.scope.allowed.empty());
            if (id.starts_with("allow-")) {
                ASSERT_EQ(permission.allowed_commands.size(), 1u);
                EXPECT_TRUE(permission.denied_commands.empty());
                EXPECT_EQ("allow-" + dashed(permission.allowed_commands[0]), id);
                // substr(6) drops the six characters of allow-, so allow-set-focus must have a
                // matching deny-set-focus.
                EXPECT_TRUE(entry.permissions.contains("deny-" + id.substr(6)));
            } else {
                ASSERT_TRUE(id.starts_with("deny-"));
                ASSERT_EQ(permission.denied_commands.size(), 1u);
                EXPECT_TRUE(permission.allowed_commands.empty());
                EXPECT_EQ("deny-" + dashed(permission.denied_commands[0]), id);
            }
        }
    }
    const auto& window = access_grant_table().catalogue.at("core:window").permissions;
    // A concrete instance of the rule: allow-set-focus allows exactly set_focus.
    EXPECT_EQ(window.at("allow-set-focus").allowed_commands, std::vector<std::string>{"set_focus"});
}

// The grants of each window, composed from the catalogue as the windows are meant to get them:
// "main" the core defaults, the notification and opener defaults, web view window creation and
// focusing; "about" the core defaults and closing.
struct PermissionRef {
    std::string entry;
    std::string permission;
};

// Entries named core:x give keys with component x, and others keep their name: core:window gives
// plugin:window|..., opener gives plugin:opener|....
std::string key_component(const std::string& entry) {
    return entry.starts_with("core:") ? entry.substr(5) : entry;
}

// An id naming the default set or one of permission_sets is expanded member by member. A member
// with a colon is split at its last colon, so core:window:default becomes entry core:window, id
// default. Any other id is a permission, whose allowed commands become keys; denied commands are
// ignored.
void collect_keys(const AccessGrantTable& table, const std::string& entry_name,
                  const std::string& id, std::set<std::string>& keys) {
    const auto& entry = table.catalogue.at(entry_name);
    const velmor::shell::PermissionSet* set = nullptr;
    if (id == entry.default_set.identifier) set = &entry.default_set;
    // A named set is checked after the default set, so a named set with the same identifier would
    // take its place.
    if (auto found = entry.permission_sets.find(id); found != entry.permission_sets.end()) {
        set = &found->second;
    }
    if (set == nullptr) {
        // at() throws for an id that is neither a set nor a permission, so an unknown member fails
        // the test.
        for (const auto& command : entry.permissions.at(id).allowed_commands) {
            keys.insert("plugin:" + key_component(entry_name) + "|" + command);
        }
        return;
    }
    for (const auto& member : set->permissions) {
        auto colon = member.rfind(':');
        if (colon == std::string::npos) {
            collect_keys(table, entry_name, member, keys);
        } else {
            collect_keys(table, member.substr(0, colon), member.substr(colon + 1), keys);
        }
    }
}

// A std::set merges keys reached through more than one reference.
std::set<std::string> composed_keys(const std::vector<PermissionRef>& refs) {
    std::set<std::string> keys;
    for (const auto& ref : refs)
        collect_keys(access_grant_table(), ref.entry, ref.permission, keys);
    return keys;
}

// A function-local static computes the set once, on first use, and then shares it with every test.
const std::set<std::string>& main_keys() {
    static const auto keys = composed_keys({{"core", "default"},
                                            {"notification", "default"},
                                            {"opener", "default"},
                                            {"core:webview", "allow-create-webview-window"},
                                            {"core:window", "allow-set-focus"}});
    return keys;
}

const std::set<std::string>& about_keys() {
    // about adds only closing to the core defaults, which is why window|close is the one key
    // granted to about alone.
    static const auto keys = composed_keys({{"core", "default"}, {"core:window", "allow-close"}});
    return keys;
}

// Expected labels are built about first, then main, matching the entry order. The final comparison
// also rejects table keys composed for neither window.
TEST(AccessGrantTable, AllowedCommandsAreExactlyTheGrantsComposedFromTheCatalogue) {
    EXPECT_EQ(main_keys().size(), 108u);
    EXPECT_EQ(about_keys().size(), 89u);
    std::set<std::string> table_keys;
    for (const auto& [key, grant] : access_grant_table().allowed_commands) {
        table_keys.insert(key);
        std::vector<std::string> expected;
        if (about_keys().contains(key)) expected.push_back("about");
        if (main_keys().contains(key)) expected.push_back("main");
        EXPECT_EQ(window_labels(grant), expected) << key;
    }
    std::set<std::string> composed = main_keys();
    composed.insert(about_keys().begin(), about_keys().end());
    EXPECT_EQ(table_keys, composed);
}

// ---- Deciding platform calls ------------------------------------------------------------

struct Decision {
    std::string key;
    std::string window;
    bool granted;
};

// local_origin false stands for a page from another origin. Every refusal must carry the exact ACL
// text for its key.
void expect_decisions(const std::vector<Decision>& cases, bool local_origin = true) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " from " + c.window);
        auto result =
            authorize_platform_command(access_grant_table(), c.key, c.window, local_origin);
        if (c.granted) {
            EXPECT_TRUE(result.has_value()) << result.error();
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), acl_refusal(c.key));
        }
    }
}

TEST(AuthorizePlatformCommand, GrantsWhatThePagesCallAndRefusesTheOtherWindowsCommands) {
    expect_decisions({
        {"plugin:window|get_all_windows", "main", true},
        {"plugin:window|set_focus", "main", true},
        {"plugin:webview|create_webview_window", "main", true},
        {"plugin:event|listen", "main", true},
        {"plugin:event|unlisten", "main", true},
        {"plugin:opener|open_url", "main", true},
        {"plugin:window|close", "about", true},
        {"plugin:event|listen", "about", true},
        {"plugin:app|version", "about", true},
        {"plugin:app|shell_version", "about", true},
        {"plugin:window|close", "main", false},
        {"plugin:window|set_focus", "about", false},
        {"plugin:webview|create_webview_window", "about", false},
        {"plugin:opener|open_url", "about", false},
        {"plugin:opener|reveal_item_in_dir", "about", false},
        {"plugin:notification|notify", "about", false},
        {"plugin:notification|show", "about", false},
    });
}

// Keys the catalogue offers but no window is granted, keys of an unknown component, and near
// misses in case, spacing or shape are all refused, because keys are matched exactly.
TEST(AuthorizePlatformCommand, RefusesCommandsGrantedToNoWindowAndUnknownKeys) {
    std::vector<Decision> cases;
    for (std::string window : {"main", "about"}) {
        for (std::string key :
             {"plugin:window|show", "plugin:window|hide", "plugin:window|set_title",
              "plugin:webview|webview_close", "plugin:opener|open_path", "plugin:app|app_hide",
              "plugin:fs|read_file", "plugin:window|", "plugin:Window|close",
              "plugin:window|close ", "window|close", "plugin:window|close|extra", ""}) {
            cases.push_back({key, window, false});
        }
    }
    expect_decisions(cases);
}

TEST(AuthorizePlatformCommand, WindowsWithOtherLabelsAreGrantedNothing) {
    std::vector<Decision> cases;
    // Window labels are matched exactly: no case folding, trimming, prefix match or wildcard
    // reading of the label itself.
    for (std::string window : {"main2", "About", "MAIN", " main", "", "*", "mai", "aboutmain"}) {
        for (std::string key : {"plugin:window|get_all_windows", "plugin:event|listen",
                                "plugin:window|close", "plugin:opener|open_url"}) {
            cases.push_back({key, window, false});
        }
    }
    expect_decisions(cases);
}

TEST(AuthorizePlatformCommand, PagesFromAnotherOriginAreGrantedNothing) {
    std::vector<Decision> cases;
    // Every grant in the table, tried from its own window, is refused once the page is not local.
    for (const auto& [key, grant] : access_grant_table().allowed_commands) {
        for (const auto& window : window_labels(grant)) cases.push_back({key, window, false});
    }
    expect_decisions(cases, false);
}

// Every command the catalogue offers is decided for both windows exactly as the grants composed
// from the catalogue say: in particular the offered commands no window is granted are refused.
TEST(AuthorizePlatformCommand, DecidesEveryCatalogueCommandAsComposed) {
    // Each catalogue command gives one case per window, granted only when that window's composed
    // key set contains it.
    std::vector<Decision> cases;
    for (const auto& [name, entry] : access_grant_table().catalogue) {
        for (const auto& [id, permission] : entry.permissions) {
            for (const auto& command : permission.allowed_commands) {
                auto key = "plugin:" + key_component(name) + "|" + command;
                cases.push_back({key, "main", main_keys().contains(key)});
                cases.push_back({key, "about", about_keys().contains(key)});
            }
        }
    }
    expect_decisions(cases);
}

TEST(AuthorizePlatformCommand, ADenyEntryOutweighsAnAllowEntry) {
    // A fresh table is built so a deny entry can be added without touching the shared one.
    auto table = velmor::shell::build_access_grant_table();
    ASSERT_TRUE(table.has_value()) << table.error();
    GrantEntry deny_main;
    deny_main.window_patterns.push_back(*GlobPattern::compile("main"));
    // The deny entry names main only. main is refused, while about, holding an allow entry and no
    // deny, is still granted.
    table->denied_commands["plugin:event|listen"].push_back(std::move(deny_main));

    auto refused = authorize_platform_command(*table, "plugin:event|listen", "main", true);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), acl_refusal("plugin:event|listen"));
    EXPECT_TRUE(authorize_platform_command(*table, "plugin:event|listen", "about", true));
}

// One entry matches by window pattern and the other by web view pattern. The same label is checked
// against both, so viewer is granted through the web view entry.
TEST(AuthorizePlatformCommand, MatchesWindowAndWebViewPatternsAsGlobs) {
    AccessGrantTable table;
    GrantEntry by_window;
    by_window.window_patterns.push_back(*GlobPattern::compile("tool-*"));
    GrantEntry by_webview;
    by_webview.webview_patterns.push_back(*GlobPattern::compile("viewer"));
    table.allowed_commands["plugin:window|title"].push_back(std::move(by_window));
    table.allowed_commands["plugin:window|title"].push_back(std::move(by_webview));

    // tool- matches tool-* because * also stands for an empty run.
    for (std::string label : {"tool-", "tool-1", "viewer"}) {
        EXPECT_TRUE(authorize_platform_command(table, "plugin:window|title", label, true)) << label;
    }
    for (std::string label : {"tool", "viewer2", "main"}) {
        EXPECT_FALSE(authorize_platform_command(table, "plugin:window|title", label, true))
            << label;
    }
}

// ---- The opener's scope -----------------------------------------------------------------

TEST(CheckOpenUrlScope, OpensOnlyMailTelephoneAndWebAddresses) {
    // Only the four allowed prefixes pass, matched case-sensitively from the first character. A
    // bare scheme prefix with nothing after it still passes, since * matches an empty rest.
    struct Case {
        std::string url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://example.org/x", true},
        {"http://example.org/", true},
        {"https://example.org/signup?from=app#top", true},
        {"mailto:someone@example.org", true},
        {"tel:+4930123456", true},
        {"https://", true},
        {"mailto:", true},
        {"file:///etc/passwd", false},
        {"ftp://example.org/file", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>hi</b>", false},
        {"about:blank", false},
        {"https:example.org", false},
        {"http:/example.org", false},
        {"HTTPS://example.org/", false},
        {" https://example.org/", false},
        {"xhttps://example.org/", false},
        {"smb://host/share", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto result = check_open_url_scope(access_grant_table(), c.url);
        if (c.allowed) {
            EXPECT_TRUE(result.has_value()) << result.error();
        } else {
            ASSERT_FALSE(result.has_value());
            // The refusal text appends the address exactly as given.
            EXPECT_EQ(result.error(), "Not allowed to open url " + c.url);
        }
    }
}

// With a program name the refusal adds with and that name; an allowed address is opened regardless
// of the name.
TEST(CheckOpenUrlScope, NamesTheRequestedProgramInTheRefusal) {
    auto refused = check_open_url_scope(access_grant_table(), "file:///tmp/x", "viewer");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Not allowed to open url file:///tmp/x with viewer");
    EXPECT_TRUE(check_open_url_scope(access_grant_table(), "https://example.org/", "viewer"));
}

// A denied pattern outweighs an allowed one. With no opener scope at all, every address is refused
// with the plain text.
TEST(CheckOpenUrlScope, DeniedPatternsAndAMissingScopeRefuse) {
    auto table = velmor::shell::build_access_grant_table();
    ASSERT_TRUE(table.has_value()) << table.error();
    table->global_scopes.at("opener").denied.push_back({{"url", "https://blocked.example/*"}});
    EXPECT_FALSE(check_open_url_scope(*table, "https://blocked.example/page"));
    EXPECT_TRUE(check_open_url_scope(*table, "https://example.org/page"));

    table->global_scopes.clear();
    auto refused = check_open_url_scope(*table, "https://example.org/page");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Not allowed to open url https://example.org/page");
}

// Each value has the wrong shape: a bare string, a non-string url, another key, or a pattern with
// a refused character. None matches, so even an https address is refused.
TEST(CheckOpenUrlScope, ScopeValuesOfAnotherShapeMatchNothing) {
    AccessGrantTable table;
    auto& scope = table.global_scopes["opener"];
    scope.allowed = {"https://*", {{"url", 5}}, {{"path", "https://*"}}, {{"url", "https://[a]*"}}};
    EXPECT_FALSE(check_open_url_scope(table, "https://example.org/"));
}

// ---- Patterns -----------------------------------------------------------------------------

TEST(GlobPattern, StarStandsForAnyRunAndEverythingElseForItself) {
    // Patterns match the whole text, case-sensitively. For a*bc against abcbc, * must take bc so
    // the pattern ends on the final bc, not the first.
    struct Case {
        std::string pattern, text;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "mai", false},
        {"main", "Main", false},
        {"", "", true},
        {"", "x", false},
        {"*", "", true},
        {"*", "anything/at:all", true},
        {"a*", "a", true},
        {"*b", "ab", true},
        {"*b", "ba", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "abcbc", true},
        {"a*bc", "abcbc", true},
        {"a*bc", "abcb", false},
        {"**", "x", true},
        {"https://*", "https://", true},
        {"https://*", "https:/", false},
        {"a.b", "aXb", false},
        {"a+b", "a+b", true},
    };
    for (const auto& c : cases) {
        auto pattern = GlobPattern::compile(c.pattern);
        ASSERT_TRUE(pattern.has_value()) << pattern.error();
        EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " against " << c.text;
    }
}

// The error names the pattern and the first unsupported character. The backslash is refused too,
// so * cannot be escaped.
TEST(GlobPattern, RefusesCharactersItDoesNotSupport) {
    struct Case {
        std::string pattern, error;
    };
    const std::vector<Case> cases = {
        {"ma?n", "invalid pattern \"ma?n\": the character '?' is not supported"},
        {"[ab]", "invalid pattern \"[ab]\": the character '[' is not supported"},
        {"x]", "invalid pattern \"x]\": the character ']' is not supported"},
        {"{a,b}", "invalid pattern \"{a,b}\": the character '{' is not supported"},
        {"a\\*", "invalid pattern \"a\\*\": the character '\\' is not supported"},
    };
    for (const auto& c : cases) {
        auto pattern = GlobPattern::compile(c.pattern);
        ASSERT_FALSE(pattern.has_value()) << c.pattern;
        EXPECT_EQ(pattern.error(), c.error);
    }
}

}  // namespace
