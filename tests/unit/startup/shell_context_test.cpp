// The built-in context: identity, the main window, package details, icon, grants and files.
#include <gtest/gtest.h>

#include "shell/access_grants.hpp"
#include "shell/access_grants_table.hpp"
#include "startup/context.hpp"

namespace {

using namespace velmor;

TEST(ShellContext, HoldsTheBuiltInValues) {
    // The context is built from the embedded files and checked against the built-in values.
    auto context = startup::build_shell_context(shell::embedded_files());
    ASSERT_TRUE(context) << context.error();
    const auto& config = context->config;
    EXPECT_EQ(config.product_name, "velmor");
    EXPECT_EQ(config.version, "0.3.2");
    EXPECT_EQ(config.identifier, "com.velmor.app");
    EXPECT_FALSE(config.content_security_policy.has_value());
    EXPECT_TRUE(config.component_settings.is_object() && config.component_settings.empty());
    EXPECT_EQ(config.development_url, "http://localhost:1420");
    EXPECT_EQ(config.frontend_dist, "../dist");
    EXPECT_EQ(
        config.installer_icons,
        (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                  "icons/icon.icns", "icons/icon.ico"}));

    const auto& package = context->package;
    EXPECT_EQ(package.name, "velmor");
    EXPECT_EQ(package.build_name, "velmor");
    EXPECT_EQ(package.version.major, 0u);
    EXPECT_EQ(package.version.minor, 3u);
    EXPECT_EQ(package.version.patch, 2u);
    EXPECT_TRUE(package.version.pre_release.empty() && package.version.build.empty());

    EXPECT_EQ(context->default_window_icon.size(), 4096u);
    // Equal data pointers show that the context points into the constant icon data rather than
    // holding its own copy.
    EXPECT_EQ(context->default_window_icon.data(), shell::default_window_icon_rgba().data())
        << "the icon is borrowed from the constant data, not copied";
    EXPECT_EQ(context->embedded.assets, shell::embedded_files().assets);
    ASSERT_TRUE(context->access_grants);
    // The grants let window "main" call set_focus but not window "about".
    EXPECT_TRUE(shell::authorize_platform_command(*context->access_grants,
                                                  "plugin:window|set_focus", "main", true));
    EXPECT_FALSE(shell::authorize_platform_command(*context->access_grants,
                                                   "plugin:window|set_focus", "about", true));
}

TEST(ShellContext, DefinesOnlyTheMainWindowWhichDiffersFromTheDefaultsInItsTitle) {
    auto context = startup::build_shell_context(shell::embedded_files());
    ASSERT_TRUE(context) << context.error();
    ASSERT_EQ(context->config.windows.size(), 1u);
    const auto& main = context->config.windows[0];
    shell::WindowDefinition defaults;
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.title, "Velmor");
    // This guards the premise: main's title must differ from the default title.
    EXPECT_NE(defaults.title, "Velmor");
    EXPECT_TRUE(main.create);
    EXPECT_EQ(main.width, 800);
    EXPECT_EQ(main.height, 600);
    EXPECT_FALSE(main.center);
    // These flags and the ones below match the defaults; only the title differs.
    EXPECT_TRUE(main.resizable && main.visible && main.focus && main.decorations && main.closable);
    EXPECT_FALSE(main.skip_taskbar || main.incognito || main.always_on_top || main.fullscreen ||
                 main.maximized || main.zoom_hotkeys_enabled || main.use_https_scheme);
    EXPECT_FALSE(main.devtools.has_value());
}

}  // namespace
