// The package version of the context is read as a semantic version.
#include <gtest/gtest.h>

#include "shell/context.hpp"

namespace {

using velmor::shell::parse_semantic_version;

TEST(SemanticVersion, ReadsVersions) {
    // Without '-' or '+', the pre-release and build parts stay empty.
    auto plain = parse_semantic_version("0.3.2");
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->major, 0u);
    EXPECT_EQ(plain->minor, 3u);
    EXPECT_EQ(plain->patch, 2u);
    EXPECT_TRUE(plain->pre_release.empty());
    EXPECT_TRUE(plain->build.empty());

    // The text after '-' goes to pre_release and the text after '+' goes to build, each without
    // its sign.
    auto full = parse_semantic_version("10.20.30-rc.1+build.5");
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->major, 10u);
    EXPECT_EQ(full->pre_release, "rc.1");
    EXPECT_EQ(full->build, "build.5");
}

TEST(SemanticVersion, RefusesWhatIsNotOne) {
    // Each text breaks one rule: the wrong count of parts, a leading zero, a non-digit part, an
    // empty part, an empty suffix after '-' or '+', an empty pre-release identifier, a prefix, a
    // sign or trailing space.
    for (const char* text : {"", "0.3", "0.3.2.1", "01.3.2", "0.3.x", "0.3.2-", "0.3.2+", "0..2",
                             "-1.0.0", "0.3.2-a..b", "v0.3.2", "0.3.2 "}) {
        auto version = parse_semantic_version(text);
        ASSERT_FALSE(version) << text;
        // The error quotes the text exactly as given, empty text included.
        EXPECT_EQ(version.error(), std::string("invalid version `") + text + "`");
    }
}

}  // namespace
