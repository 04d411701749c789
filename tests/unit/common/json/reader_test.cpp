// The strict reader's grammar: what one whole JSON value may look like, and what strings become.
#include "common/json/reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmor::json {
namespace {

// True only when one value is read and nothing but the end follows, so "1 2" and "{}x" are
// refused. Whitespace around the value is allowed, as " [ 1 , [ ] ] " shows.
bool reads_whole(const std::string& text) {
    JsonReader reader(text);
    JsonValue value;
    return reader.read_value(value) && reader.at_end();
}

TEST(JsonReaderGrammar, RefusesWhatIsNotOneJsonValue) {
    // The refusals include empty input, a leading zero, a point or exponent without digits, signs
    // and words JSON lacks, misplaced commas, unquoted keys, lone or unpaired surrogate escapes, a
    // raw line break inside a string, malformed UTF-8 byte sequences and anything after the value.
    const char* refused[] = {
        "",
        " ",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "1e+",
        "+1",
        "0x10",
        "NaN",
        "Infinity",
        "tru",
        "nul",
        "True",
        "[1,]",
        "[,1]",
        "[1 2]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "{1:2}",
        "{\"a\":}",
        "[",
        "]",
        "{",
        "\"abc",
        "\"\\x\"",
        "\"\\u12g4\"",
        "\"\\ud800\"",
        "\"\\ud800\\u0041\"",
        "\"\\udc00\"",
        "\"a\nb\"",
        "\"\x7F\xFF\"",
        "\"\xC0\x80\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "1 2",
        "[] []",
        "{}x",
        "\xEF\xBB\xBF{}",
    };
    for (const char* text : refused) EXPECT_FALSE(reads_whole(text)) << text;
}

TEST(JsonReaderGrammar, AcceptsEveryFormOfValue) {
    // Signed exponents, negative zero, a surrogate pair escape, raw multi-byte text and the delete
    // byte are all accepted.
    const char* accepted[] = {
        "0",
        "-0",
        "-0.0e-0",
        "1E+2",
        "123.456e7",
        "true",
        "false",
        "null",
        "\"\"",
        "[]",
        "{}",
        " [ 1 , [ ] ] ",
        "{\"a\":{\"b\":[null]}}",
        "\"\\ud83d\\ude00\"",
        "\"\xF0\x9F\x98\x80\"",
        "\"\x7F\"",
    };
    for (const char* text : accepted) EXPECT_TRUE(reads_whole(text)) << text;
}

TEST(JsonReaderStrings, AreUnescaped) {
    const std::pair<const char*, std::string> cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\u0000")", std::string(1, '\0')},
    };
    for (const auto& [text, expected] : cases) {
        JsonReader reader(text);
        std::string out;
        EXPECT_TRUE(reader.read_string(out)) << text;
        EXPECT_EQ(out, expected) << text;
    }
}

// A string may be a token: it is copied once into a buffer of its length, never grown into one
// (a grown buffer leaves its outgrown ones in freed memory as they were).
TEST(JsonReaderStrings, ComeInABufferOfTheirOwnLength) {
    // In the second case escapes follow the plain run, so the decoded length differs from the raw
    // length, and the buffer must still come out at exactly the decoded size.
    const std::string plain(184, 't');
    const std::pair<std::string, std::string> cases[] = {
        {'"' + plain + '"', plain},
        {'"' + plain + R"(\n\u00e9")", plain + "\n\xC3\xA9"},
    };
    for (const auto& [text, expected] : cases) {
        JsonReader reader(text);
        std::string out;
        ASSERT_TRUE(reader.read_string(out)) << text;
        EXPECT_EQ(out, expected);
        EXPECT_EQ(out.capacity(), out.size()) << text;
    }
}

TEST(JsonReaderDepth, CountsReadContainersOnly) {
    const auto nested = [](int levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    // 127 nested arrays are read and 128 are refused, so at most 127 containers may be open while
    // reading.
    EXPECT_TRUE(reads_whole(nested(127)));
    EXPECT_FALSE(reads_whole(nested(128)));

    // A skipped value may be nested as deep as it likes.
    const std::string deep = "[" + nested(5000) + "]";
    JsonReader reader(deep);
    ASSERT_TRUE(reader.begin_array());
    ASSERT_EQ(reader.next_element(), JsonReader::Step::Item);
    EXPECT_TRUE(reader.skip_value());
    EXPECT_EQ(reader.next_element(), JsonReader::Step::Done);
    EXPECT_TRUE(reader.at_end());
}

TEST(JsonReaderDepth, SkippingStillChecksTheGrammar) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The byte in each error text counts from 0 and marks where the reader stopped. In "[1,]" byte
    // 3 is the closing bracket where a value was due, and "tru" reports byte 0, where the literal
    // starts.
    const Case cases[] = {
        {"[1,]", "expected a value at byte 3"},
        {"{\"a\"}", "expected a colon at byte 4"},
        {"[}", "expected a value at byte 1"},
        {"[1", "unexpected end at byte 2"},
        {"[1,", "unexpected end at byte 3"},
        {"{\"a\":1 \"b\":2}", "expected a comma or a closing bracket at byte 7"},
        {"{,}", "expected a key at byte 1"},
        {"\"\\q\"", "invalid escape at byte 3"},
        {"tru", "invalid literal at byte 0"},
    };
    for (const auto& c : cases) {
        JsonReader reader(c.text);
        EXPECT_FALSE(reader.skip_value()) << c.text;
        EXPECT_EQ(reader.error(), c.error) << c.text;
    }
}

}  // namespace
}  // namespace velmor::json
