// Strict UTF-8 checks and UTF-16 lengths of secrets: what decides BadSecret and the length limit.
#include "platform/credential_vault/secret_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmor::platform::is_utf8;
using velmor::platform::utf16_length;

// Each case pairs a byte string with whether is_utf8 must accept it. Cover the empty input, an
// embedded NUL and the highest valid code point as well as each kind of bad sequence. The case
// name is streamed into the failure message, so a failing row is identified without printing its
// bytes.
TEST(SecretText, TellsValidUtf8FromEveryKindOfBadSequence) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "eyJhbGciOi.J9", true},
        {"nul is a character", std::string("a\0b", 3), true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"lone continuation", "\x80", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"cut short at the end", "ab\xE2\x82", false},
        {"ascii where a continuation belongs", "\xE2\x41\x41", false},
        {"latin-1 text", "caf\xE9", false},
    };
    // A failed comparison does not stop the loop, so one run reports every wrong case at once.
    for (const auto& c : cases) EXPECT_EQ(is_utf8(c.bytes), c.valid) << c.name;
}

// Code units are counted, not characters. For the last case that is a, the emoji and é: 1 + 2 + 1
// = 4.
TEST(SecretText, CountsUtf16CodeUnitsWithSurrogatePairsAsTwo) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},          // é
        {"\xE2\x82\xAC", 1},      // €
        {"\xF0\x9F\x98\x80", 2},  // 😀, outside the Basic Multilingual Plane
        {"a\xF0\x9F\x98\x80\xC3\xA9", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_length(c.text), c.units) << c.text;
}

}  // namespace
