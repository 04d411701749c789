// The web view's request paths resolve to the right embedded file and content type, with every
// path that names no file answered by the main page.
#include <gtest/gtest.h>

#include <string_view>

#include "fixture_files.hpp"
#include "shell/assets.hpp"

namespace {

using velmor::shell::embedded_files;
using velmor::shell::lookup_asset;

struct LookupCase {
    std::string_view request;
    std::string_view served;  // fixture file whose bytes answer
    std::string_view content_type;
};

constexpr std::string_view html = "text/html";
constexpr std::string_view script = "text/javascript";

constexpr LookupCase lookup_cases[] = {
    // The main page: the root, its own name, and every route of the interface on reload.
    {"/", "index.html", html},
    {"", "index.html", html},
    {"/index.html", "index.html", html},
    {"/settings", "index.html", html},
    {"/login", "index.html", html},
    {"/wordbook/3", "index.html", html},
    {"/wordbook/3/", "index.html", html},
    // A page by its name without ".html", with a trailing "/", or with escaped characters.
    {"/about", "about.html", html},
    {"/about.html", "about.html", html},
    {"/about/", "about.html", html},
    {"/%61bout.html", "about.html", html},
    {"/%61%62ou%74", "about.html", html},
    // A folder's own index page.
    {"/guide", "guide/index.html", html},
    {"/guide/", "guide/index.html", html},
    // Files by key, each with its content type; a trailing "/" is dropped once.
    {"/assets/main-Mn0pQr-s.js", "assets/main-Mn0pQr-s.js", script},
    {"/assets/main-Mn0pQr-s.js/", "assets/main-Mn0pQr-s.js", script},
    {"/assets/index-Tu4vWx9y.js", "assets/index-Tu4vWx9y.js", script},
    {"/assets/index-Fx1a2B3c.css", "assets/index-Fx1a2B3c.css", "text/css"},
    {"/assets/empty.css", "assets/empty.css", "text/css"},
    {"/logo.png", "logo.png", "image/png"},
    {"/assets/mark.svg", "assets/mark.svg", "image/svg+xml"},
    // Backslashes separate components like "/"; empty and "." components are none.
    {"/assets\\main-Mn0pQr-s.js", "assets/main-Mn0pQr-s.js", script},
    {"/assets%5Cmain-Mn0pQr-s.js", "assets/main-Mn0pQr-s.js", script},
    {"\\assets\\about-Za1b2C3d.js", "assets/about-Za1b2C3d.js", script},
    {"/assets//index-Tu4vWx9y.js", "assets/index-Tu4vWx9y.js", script},
    {"/./about.html", "about.html", html},
    // Names of no file fall back to the main page, served as a page.
    {"/assets/missing.js", "index.html", html},
    {"/assets", "index.html", html},
    {"/ABOUT", "index.html", html},
    // Broken escapes stay as they are and invalid UTF-8 becomes U+FFFD: no file, main page.
    {"/%zz", "index.html", html},
    {"/about%", "index.html", html},
    {"/about%6", "index.html", html},
    {"/%FF%FE", "index.html", html},
    {"/about%C0", "index.html", html},
};

TEST(AssetLookup, AnswersEachRequestWithItsFileAndContentType) {
    const auto& table = *embedded_files().assets;
    for (const LookupCase& c : lookup_cases) {
        SCOPED_TRACE(testing::Message() << "request \"" << c.request << "\"");
        const auto response = lookup_asset(table, c.request);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->content_type, c.content_type);
        EXPECT_EQ(response->body,
                  velmor::test::file_bytes(velmor::test::fixture_folder() / std::string(c.served)));
    }
}

TEST(AssetLookup, GivesAFreshCopyOnEveryRequest) {
    const auto& table = *embedded_files().assets;
    auto first = lookup_asset(table, "/index.html");
    ASSERT_TRUE(first.has_value());
    first->body.assign(first->body.size(), 0);
    const auto second = lookup_asset(table, "/index.html");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->body,
              velmor::test::file_bytes(velmor::test::fixture_folder() / "index.html"));
}

}  // namespace
