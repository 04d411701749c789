// Strict UTF-8 checking, search-text trimming and the sort direction rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/utf8.hpp"
#include "db/word_query.hpp"

namespace {

using namespace velmor::db;
using namespace velmor::common;

// Folds find_utf8_error's result into one comparable string: "valid" when it reports nothing,
// otherwise the text utf8_error_text gives, so each case states its whole outcome as a single
// expected string.
std::string utf8_outcome(const std::string& bytes) {
    const auto error = find_utf8_error(bytes);
    return error ? utf8_error_text(*error) : "valid";
}

TEST(Utf8Check, DescribesTheFirstBadSequence) {
    // A case is raw bytes and the exact outcome; bytes is a std::string so it can hold NUL and
    // bytes that are not UTF-8.
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // Adjacent literals are split where a letter follows a hex escape, because an escape such as
    // \xC3 would otherwise take the following hex digit A into itself. The length argument in
    // std::string("a\0b", 3) keeps the NUL that the literal would otherwise end at. Going by the
    // expected texts, an impossible sequence is reported with its start index and the count of
    // bytes before the one that broke it, at least 1. A sequence that the end of the text cuts
    // short is "incomplete" from its start.
    const Case cases[] = {
        {"", "valid"},
        {"plain ascii", "valid"},
        {std::string("a\0b", 3), "valid"},
        {"\xC3\xA9", "valid"},          // U+00E9
        {"\xE2\x82\xAC", "valid"},      // U+20AC
        {"\xED\x9F\xBF", "valid"},      // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", "valid"},      // U+E000, just above them
        {"\xEF\xBF\xBF", "valid"},      // U+FFFF
        {"\xF0\x9D\x84\x9E", "valid"},  // U+1D11E
        {"\xF4\x8F\xBF\xBF", "valid"},  // U+10FFFF, the last code point
        {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"a\xFF", "invalid utf-8 sequence of 1 bytes from index 1"},
        {"a\xFE"
         "b",
         "invalid utf-8 sequence of 1 bytes from index 1"},
        {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong NUL
        {"\xC1\xBF", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
        {"\xC3"
         "A",
         "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xE2"
         "A",
         "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xE2\x82"
         "A",
         "invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xE2\x82\xFF", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
        {"\xE0\x9F\xBF", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate D800
        {"\xED\xBF\xBF", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate DFFF
        {"\xF0\x8F\xBF\xBF", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
        {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above 10FFFF
        {"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xF0\x9D"
         "A",
         "invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xF0\x9D\x84"
         "A",
         "invalid utf-8 sequence of 3 bytes from index 0"},
        {"ab\xE2\x82\xAC\xFF", "invalid utf-8 sequence of 1 bytes from index 5"},
        {"\xC3", "incomplete utf-8 byte sequence from index 0"},
        {"xy\xE2", "incomplete utf-8 byte sequence from index 2"},
        {"xy\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
        {"\xF0\x9D", "incomplete utf-8 byte sequence from index 0"},
        {"\xF0\x9D\x84", "incomplete utf-8 byte sequence from index 0"},
        // A bad second byte is reported as such even at the end of the text.
        {"\xE0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        // The first problem wins over a later one.
        {"\x80\xC3", "invalid utf-8 sequence of 1 bytes from index 0"},
    };
    // Each case is checked with EXPECT so one mismatch does not hide the rest; the message gives
    // the byte length, not the bytes, since the bytes may not print.
    for (const auto& test : cases) {
        EXPECT_EQ(utf8_outcome(test.bytes), test.expected)
            << "bytes of length " << test.bytes.size();
    }
}

// Going by the cases, absent and empty input both give "", only white space at the two ends goes,
// inner white space stays, and characters that merely look blank stay. Trimming stops at the first
// byte that is not white space, even a non-UTF-8 one: " \xFF" "ab " loses just the outer spaces.
// In "ab \xE2\x80" the cut sequence at the end is not white space, so the space before it stays.
TEST(SearchText, LosesOnlyLeadingAndTrailingUnicodeWhiteSpace) {
    struct Case {
        std::optional<std::string> search;
        std::string expected;
    };
    // The literals are split again to keep the letters a and b out of the preceding hex escapes.
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"ab", "ab"},
        {"  ab\t\n", "ab"},
        {" \t\r\n\v\f ", ""},
        {"a b", "a b"},
        {"\xE3\x80\x80"
         "ab"
         "\xC2\xA0",
         "ab"},  // U+3000 ... U+00A0
        {"\xC2\x85"
         "ab"
         "\xE1\x9A\x80",
         "ab"},  // U+0085 ... U+1680
        {"\xE2\x80\x80"
         "ab"
         "\xE2\x80\x8A",
         "ab"},  // U+2000 ... U+200A
        {"\xE2\x80\xA8"
         "ab"
         "\xE2\x80\xA9",
         "ab"},  // U+2028 ... U+2029
        {"\xE2\x80\xAF"
         "ab"
         "\xE2\x81\x9F",
         "ab"},  // U+202F ... U+205F
        {"a\xE3\x80\x80"
         "b",
         "a\xE3\x80\x80"
         "b"},  // inside stays
        // Not white space: zero width space, byte order mark, Mongolian vowel separator.
        {"\xE2\x80\x8B"
         "ab",
         "\xE2\x80\x8B"
         "ab"},
        {"ab\xEF\xBB\xBF", "ab\xEF\xBB\xBF"},
        {"\xE1\xA0\x8E"
         "ab",
         "\xE1\xA0\x8E"
         "ab"},
        // Bytes that are not UTF-8 are kept; only real white space goes.
        {" \xFF"
         "ab ",
         "\xFF"
         "ab"},
        {"ab \xE2\x80", "ab \xE2\x80"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(trimmed_search_text(test.search), test.expected)
            << (test.search ? *test.search : std::string("<none>"));
    }
}

// Going by the cases, only an exact four-letter match after ASCII lower-casing counts. Any
// padding, a longer word, a trailing NUL (the 5-byte string) or a non-ASCII look-alike gives
// false, so no Unicode case folding or trimming applies. The empty string is not descending.
TEST(SortDirection, IsDescendingOnlyWhenItLowerCasesToDesc) {
    struct Case {
        std::string direction;
        bool descending;
    };
    const Case cases[] = {
        {"desc", true},
        {"DESC", true},
        {"Desc", true},
        {"dEsC", true},
        {"", false},
        {"asc", false},
        {"ASC", false},
        {"descending", false},
        {" desc", false},
        {"desc ", false},
        {"\xEF\xBC\xA4\xEF\xBC\xA5\xEF\xBC\xB3\xEF\xBC\xA3", false},  // full-width DESC
        {"de\xC5\xBF"
         "c",
         false},  // long s
        {std::string("desc\0", 5), false},
        {"de\xFF"
         "sc",
         false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(sorts_descending(test.direction), test.descending) << test.direction;
    }
}

}  // namespace
