// Reading published version texts and deciding whether they are newer than the program's own.
#include "startup/version_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmor::startup {
namespace {

TEST(ParseVersion, ReadsPublishedTextsLeniently) {
    struct Case {
        std::string text;
        Version expected;
        bool newer;
    };
    // Each part is read on its own, and a part that is not all digits reads as 0. White space
    // around the text is trimmed, and any number of lowercase 'v' are dropped. Parts past the
    // third are ignored, and missing parts are 0. Everything from the first '-' or '+' on is
    // dropped, so "-1.0.0" and "+1.0.0" read as 0.0.0. A value past 2^64 − 1 reads as 0, while
    // 18446744073709551615 itself is kept.
    const Case cases[] = {
        {"0.3.2", {0, 3, 2}, false},
        {"0.3.10", {0, 3, 10}, true},
        {"0.10.0", {0, 10, 0}, true},
        {"0.4", {0, 4, 0}, true},
        {" v1.2 ", {1, 2, 0}, true},
        {"vv1.0.0", {1, 0, 0}, true},
        {"V1.0.0", {0, 0, 0}, false},
        {"v 1.2", {0, 2, 0}, false},
        {"1.0.0-beta.1", {1, 0, 0}, true},
        {"0.3.2+build.7", {0, 3, 2}, false},
        {"0.3.2 beta", {0, 3, 0}, false},
        {"1.2.3.4", {1, 2, 3}, true},
        {"1..3", {1, 0, 3}, true},
        {"1.x.3", {1, 0, 3}, true},
        {"01.002.3", {1, 2, 3}, true},
        {"", {0, 0, 0}, false},
        {"-1.0.0", {0, 0, 0}, false},
        {"18446744073709551616.0.0", {0, 0, 0}, false},
        {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0}, true},
        {"1.0.0-beta", {1, 0, 0}, true},
        {"0.3.1", {0, 3, 1}, false},
        // Unicode white space around the text is dropped too; inside it, it spoils the part.
        {"\xE3\x80\x80\t1.0.0\xC2\xA0\xE2\x80\xA8\n", {1, 0, 0}, true},
        {"\xC2\x85"
         "2.0",
         {2, 0, 0},
         true},
        {"1.\xC2\xA0"
         "5.0",
         {1, 0, 0},
         true},
        {"1.0.0+-x", {1, 0, 0}, true},
        {"+1.0.0", {0, 0, 0}, false},
    };
    // Every "newer" entry in the table assumes the program's own version reads as 0.3.2.
    const Version own = parse_version(own_version_text);
    EXPECT_EQ(own, (Version{0, 3, 2}));
    for (const Case& c : cases) {
        const Version read = parse_version(c.text);
        EXPECT_EQ(read, c.expected) << c.text;
        EXPECT_EQ(is_newer(read, own), c.newer) << c.text;
    }
}

TEST(IsNewer, ComparesMajorThenMinorThenPatch) {
    // The comparison is major, then minor, then patch. A higher major wins however large the lower
    // parts are, and equal versions are not newer.
    EXPECT_TRUE(is_newer({1, 0, 0}, {0, 99, 99}));
    EXPECT_TRUE(is_newer({0, 4, 0}, {0, 3, 99}));
    EXPECT_FALSE(is_newer({0, 3, 2}, {0, 3, 2}));
    EXPECT_FALSE(is_newer({0, 2, 99}, {0, 3, 0}));
}

}  // namespace
}  // namespace velmor::startup
