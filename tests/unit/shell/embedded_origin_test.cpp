// The rules that keep every page on the embedded origin.
#include "shell/embedded_origin.hpp"

#include <gtest/gtest.h>

namespace {

using namespace velmor::shell;

TEST(EmbeddedOrigin, StartAddressOfAWindowPath) {
    struct Case {
        const char* url;
        const char* address;
    };
    const Case cases[] = {
        {"index.html", "velmor://localhost/"},
        {"about.html", "velmor://localhost/about.html"},
        {"/about.html", "velmor://localhost/about.html"},
        {"/index.html", "velmor://localhost/index.html"},
        {"wordbook/3", "velmor://localhost/wordbook/3"},
        {"", "velmor://localhost/"},
    };
    for (const auto& c : cases) {
        auto address = start_address(c.url);
        ASSERT_TRUE(address) << c.url << ": " << address.error();
        EXPECT_EQ(*address, c.address) << c.url;
    }
}

TEST(EmbeddedOrigin, RefusesWindowAddressesThatLeaveTheOrigin) {
    // Refused: other schemes, a scheme-relative "//" address, javascript:, and the app's own
    // scheme with another host. The error repeats the given url.
    for (const char* url : {"https://example.invalid/", "file:///etc/passwd", "//example.invalid/x",
                            "javascript:alert(1)", "velmor://elsewhere/"}) {
        auto address = start_address(url);
        ASSERT_FALSE(address) << url << " gave " << *address;
        EXPECT_EQ(address.error(),
                  std::string("window url must be a path inside the embedded files: ") + url);
    }
}

TEST(EmbeddedOrigin, KnowsItsOwnPages) {
    struct Case {
        const char* uri;
        bool embedded;
    };
    // Scheme and host are matched regardless of case, and a query or fragment does not matter. Any
    // port, any user info, or a host that only begins with "localhost" puts the page outside.
    // Empty text and text that is not a URI are never embedded.
    const Case cases[] = {
        {"velmor://localhost/", true},
        {"velmor://localhost/settings?x=1#y", true},
        {"VELMOR://LOCALHOST/about.html", true},
        {"velmor://localhost:8080/", false},
        {"velmor://user@localhost/", false},
        {"velmor://localhost.evil/", false},
        {"velmor://other/", false},
        {"http://localhost/", false},
        {"about:blank", false},
        {"", false},
        {"not a uri", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_embedded_origin(c.uri), c.embedded) << c.uri;
}

TEST(EmbeddedOrigin, JudgesNavigations) {
    struct Case {
        const char* uri;
        bool user_requested;
        NavigationVerdict verdict;
    };
    // Embedded pages load whether or not the user asked. http, https, mailto and tel open
    // externally only when the user asked; the same https address without a user request is
    // refused. Every other scheme, and the app's scheme with another host, is refused.
    const Case cases[] = {
        {"velmor://localhost/settings", false, NavigationVerdict::load},
        {"velmor://localhost/settings", true, NavigationVerdict::load},
        {"https://example.invalid/changelog", true, NavigationVerdict::open_externally},
        {"http://example.invalid/", true, NavigationVerdict::open_externally},
        {"mailto:someone@example.invalid", true, NavigationVerdict::open_externally},
        {"tel:+4912345", true, NavigationVerdict::open_externally},
        // An iframe or a script pointing elsewhere without the user asking is refused.
        {"https://example.invalid/", false, NavigationVerdict::refuse},
        {"file:///etc/passwd", true, NavigationVerdict::refuse},
        {"ftp://example.invalid/", true, NavigationVerdict::refuse},
        {"javascript:alert(1)", true, NavigationVerdict::refuse},
        {"data:text/html,hi", true, NavigationVerdict::refuse},
        {"about:blank", false, NavigationVerdict::refuse},
        {"velmor://other/", true, NavigationVerdict::refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_navigation(c.uri, c.user_requested), c.verdict)
            << c.uri << " " << c.user_requested;
    }
}

}  // namespace
