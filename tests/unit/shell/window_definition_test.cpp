// A window definition sent by a page: defaults for what it leaves out, exact refusals for what
// it gets wrong.
#include "shell/window_definition.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using velmor::shell::window_definition_from_json;
using velmor::shell::WindowDefinition;

TEST(WindowDefinition, AboutOptionsKeepTheDefaultsForEverythingElse) {
    // Only the seven given keys are set. The rest are compared with a default-constructed
    // WindowDefinition rather than fixed values, so the test still holds if the defaults change.
    auto definition = window_definition_from_json(json::parse(R"({
        "label": "about", "url": "about.html", "title": "About Velmor", "width": 360,
        "height": 260, "resizable": false, "center": true})"));
    ASSERT_TRUE(definition) << definition.error();
    EXPECT_EQ(definition->label, "about");
    EXPECT_EQ(definition->url, "about.html");
    EXPECT_EQ(definition->title, "About Velmor");
    EXPECT_EQ(definition->width, 360);
    EXPECT_EQ(definition->height, 260);
    EXPECT_FALSE(definition->resizable);
    EXPECT_TRUE(definition->center);
    const WindowDefinition defaults;
    EXPECT_EQ(definition->visible, defaults.visible);
    EXPECT_EQ(definition->focus, defaults.focus);
    EXPECT_EQ(definition->decorations, defaults.decorations);
    EXPECT_EQ(definition->skip_taskbar, defaults.skip_taskbar);
    EXPECT_EQ(definition->incognito, defaults.incognito);
    EXPECT_EQ(definition->devtools, defaults.devtools);
}

TEST(WindowDefinition, ReadsEveryCamelCaseKey) {
    // The JSON keys are camelCase and map to snake_case fields; all fourteen keys here are read in
    // one object.
    auto definition = window_definition_from_json(json::parse(R"({
        "dragDropEnabled": false, "alwaysOnTop": true, "skipTaskbar": true,
        "zoomHotkeysEnabled": true, "useHttpsScheme": true, "javascriptDisabled": true,
        "devtools": true, "maximized": true, "fullscreen": true, "visible": false,
        "create": false, "closable": false, "decorations": false, "incognito": true})"));
    ASSERT_TRUE(definition) << definition.error();
    EXPECT_FALSE(definition->drag_drop_enabled);
    EXPECT_TRUE(definition->always_on_top);
    EXPECT_TRUE(definition->skip_taskbar);
    EXPECT_TRUE(definition->zoom_hotkeys_enabled);
    EXPECT_TRUE(definition->use_https_scheme);
    EXPECT_TRUE(definition->javascript_disabled);
    // devtools is an optional, so it is compared with true; EXPECT_TRUE would only test that a
    // value is present.
    EXPECT_EQ(definition->devtools, true);
    EXPECT_TRUE(definition->maximized);
    EXPECT_TRUE(definition->fullscreen);
    EXPECT_FALSE(definition->visible);
    EXPECT_FALSE(definition->create);
    EXPECT_FALSE(definition->closable);
    EXPECT_FALSE(definition->decorations);
    EXPECT_TRUE(definition->incognito);
}

TEST(WindowDefinition, IgnoresKeysItDoesNotKnow) {
    auto definition =
        window_definition_from_json(json::parse(R"({"label": "x", "parent": "main", "x": 3})"));
    ASSERT_TRUE(definition) << definition.error();
    EXPECT_EQ(definition->label, "x");
}

TEST(WindowDefinition, RefusesWhatItCannotRead) {
    struct Case {
        const char* options;
        const char* error;
    };
    // A message names the key in backticks and the kind it expected. The type is checked before
    // the range, so the string "360" gets "a number", while 0, -5 and 1e300 get "a positive size".
    // A label must also match a character set, and the message for a bad label quotes it, even
    // when it is empty.
    const Case cases[] = {
        {R"([])", "window options must be a JSON object"},
        {R"(null)", "window options must be a JSON object"},
        {R"({"label": 7})", "invalid window option `label`: expected a string"},
        {R"({"resizable": "no"})", "invalid window option `resizable`: expected a boolean"},
        {R"({"center": 1})", "invalid window option `center`: expected a boolean"},
        {R"({"width": "360"})", "invalid window option `width`: expected a number"},
        {R"({"width": 0})", "invalid window option `width`: expected a positive size"},
        {R"({"height": -5})", "invalid window option `height`: expected a positive size"},
        {R"({"height": 1e300})", "invalid window option `height`: expected a positive size"},
        {R"({"devtools": "yes"})", "invalid window option `devtools`: expected a boolean or null"},
        {R"({"label": ""})",
         "invalid window label ``: use one or more of a-z, A-Z, 0-9, '-', '/', ':' and '_'"},
        {R"({"label": "a b"})",
         "invalid window label `a b`: use one or more of a-z, A-Z, 0-9, '-', '/', ':' and '_'"},
    };
    // Any JSON value can be given, including an array or null, which are refused as a whole rather
    // than key by key.
    for (const auto& c : cases) {
        auto definition = window_definition_from_json(json::parse(c.options));
        ASSERT_FALSE(definition) << c.options;
        EXPECT_EQ(definition.error(), c.error) << c.options;
    }
}

TEST(WindowDefinition, AcceptsNullDevtoolsAsUnset) {
    // A null devtools leaves it unset, which is distinct from false; a string such as "yes" is
    // refused instead.
    auto definition = window_definition_from_json(json::parse(R"({"devtools": null})"));
    ASSERT_TRUE(definition) << definition.error();
    EXPECT_FALSE(definition->devtools.has_value());
}

}  // namespace
