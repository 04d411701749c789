// The string writer under each policy: the exact bytes written, the exact size it announces, and
// that whatever needs care is found at any position of a long text.
#include "common/json/string_writer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmor::json {
namespace {

// Writes into an empty string, so the result is just the quoted text under the mended policy.
std::string as_json_string(std::string_view text) {
    std::string out;
    append_string(out, text, mended);
    return out;
}

struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
    // False where the input is not valid UTF-8. The output still parses as a string but holds
    // replacement characters, so it cannot be compared with the input.
    bool valid_utf8;  // the output then parses back to the input
};

TEST(JsonStringEscaping, WritesEveryTextAsValidJson) {
    const std::vector<EscapeCase> cases = {
        {"empty text", "", R"("")", true},
        {"plain text", "run fast", R"("run fast")", true},
        {"double quote", "say \"hi\"", R"("say \"hi\"")", true},
        {"backslash", "a\\b", R"("a\\b")", true},
        {"line break and tab", "a\nb\tc", R"("a\u000ab\u0009c")", true},
        {"lowest and highest control characters", std::string("\x01|\x1f", 3), R"("\u0001|\u001f")",
         true},
        {"embedded zero byte", std::string("a\0b", 3), R"("a\u0000b")", true},
        {"delete character passes", "a\x7f", "\"a\x7f\"", true},
        {"slash passes", "a/b", R"("a/b")", true},
        {"two-byte UTF-8 passes", "caf\xc3\xa9", "\"caf\xc3\xa9\"", true},
        {"three-byte UTF-8 passes", "\xe6\x97\xa5\xe6\x9c\xac", "\"\xe6\x97\xa5\xe6\x9c\xac\"",
         true},
        {"four-byte UTF-8 passes", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\"", true},
        {"highest code point passes", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\"", true},
        {"stray continuation byte", "a\x80z", R"("a\ufffdz")", false},
        {"byte never used in UTF-8", "\xff", R"("\ufffd")", false},
        {"overlong two-byte form", "\xc0\xaf", R"("\ufffd\ufffd")", false},
        {"overlong three-byte form", "\xe0\x80\xaf", R"("\ufffd\ufffd\ufffd")", false},
        {"surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", false},
        {"above the highest code point", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")",
         false},
        {"sequence cut short at the end", "ab\xe6\x97", R"("ab\ufffd\ufffd")", false},
        {"sequence cut short by ASCII", "\xe6\x97x", R"("\ufffd\ufffdx")", false},
        {"escapes next to multi-byte text", "\"\xc3\xa9\\\n", "\"\\\"\xc3\xa9\\\\\\u000a\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = as_json_string(c.input);
        EXPECT_EQ(written, c.expected);
        // string_size must predict the exact length append_string writes.
        EXPECT_EQ(string_size(c.input, mended), written.size());
        // With no callback and exceptions off, a parse failure gives a discarded value, which
        // is_string then rejects.
        auto parsed = nlohmann::json::parse(written, nullptr, false);
        ASSERT_TRUE(parsed.is_string()) << written;
        if (c.valid_utf8) {
            EXPECT_EQ(parsed.get<std::string>(), c.input);
        }
    }
}

// Plain text is skipped in blocks; whatever needs care must be found at every position.
TEST(JsonStringEscaping, FindsWhatNeedsEscapingAtAnyPositionInLongText) {
    struct Special {
        std::string bytes;
        std::string written;
    };
    // What needs care: characters to escape, valid multi-byte sequences that must pass unchanged,
    // and invalid bytes to replace.
    const std::vector<Special> specials = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\n", "\\u000a"},
        {std::string(1, '\0'), "\\u0000"},
        {"\x1f", "\\u001f"},
        {"\xc3\xa9", "\xc3\xa9"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\x80", "\\ufffd"},
        {"\xe6\x97", "\\ufffd\\ufffd"},
    };
    // 37 characters. Inserting at each position from 0 to 37 puts the special text at the start,
    // the end and every offset a block could split.
    const std::string plain = "abcdefghijklmnopqrstuvwxyz 0123456789";
    for (const auto& special : specials) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            SCOPED_TRACE(special.written + " at " + std::to_string(at));
            const std::string text = plain.substr(0, at) + special.bytes + plain.substr(at);
            const std::string written = as_json_string(text);
            EXPECT_EQ(written,
                      "\"" + plain.substr(0, at) + special.written + plain.substr(at) + "\"");
            EXPECT_EQ(string_size(text, mended), written.size());
        }
    }
}

TEST(JsonStringEscaping, AppendsToWhatIsAlreadyWritten) {
    // The text is appended after the existing "[" rather than replacing it.
    std::string out = "[";
    append_string(out, "x", mended);
    EXPECT_EQ(out, R"(["x")");
}

// Texts going out exactly as given: only what JSON requires is escaped, and bytes that are not
// valid UTF-8 stay as they are.
TEST(JsonStringAsGiven, EscapesOnlyWhatJsonRequires) {
    // Unlike mended, as_given writes \b \f \n \r \t as short escapes and copies invalid bytes
    // unchanged, which is why those cases skip the round trip.
    const std::vector<EscapeCase> cases = {
        {"empty text", "", R"("")", true},
        {"double quote and backslash", "say \"a\\b\"", R"("say \"a\\b\"")", true},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")", true},
        {"other control characters", std::string("\x01\x0b\x1f", 3), R"("\u0001\u000b\u001f")",
         true},
        {"embedded zero byte", std::string("a\0b", 3), R"("a\u0000b")", true},
        {"delete character and slash pass", "\x7f/", "\"\x7f/\"", true},
        {"multi-byte UTF-8 passes", "caf\xc3\xa9 \xf0\x9f\x98\x80",
         "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", true},
        {"stray continuation byte stays", "a\x80z", "\"a\x80z\"", false},
        {"sequence cut short stays", "ab\xe6\x97", "\"ab\xe6\x97\"", false},
        {"long plain text with a late escape", "abcdefghijklmnop\n", R"("abcdefghijklmnop\n")",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        append_string(written, c.input, as_given);
        EXPECT_EQ(written, c.expected);
        // The announced size holds under as_given too, where short escapes make the output shorter
        // than under mended.
        EXPECT_EQ(string_size(c.input, as_given), written.size());
        if (c.valid_utf8) {
            EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), c.input);
        }
    }
}

// Texts that must be valid: written like the page's answers, or refused at the first bad byte.
TEST(JsonStringValidOnly, WritesValidTextAndRefusesTheRest) {
    // append_string returns whether the text was valid. Refused cases check only that false
    // result.
    const std::vector<EscapeCase> cases = {
        {"empty text", "", R"("")", true},
        {"double quote and backslash", "say \"a\\b\"", R"("say \"a\\b\"")", true},
        {"control characters", std::string("a\n\t\0\x1f", 5), R"("a\u000a\u0009\u0000\u001f")",
         true},
        {"delete character and slash pass", "\x7f/", "\"\x7f/\"", true},
        {"multi-byte UTF-8 passes", "caf\xc3\xa9 \xf4\x8f\xbf\xbf",
         "\"caf\xc3\xa9 \xf4\x8f\xbf\xbf\"", true},
        {"stray continuation byte", "abcdefghij\x80z", "", false},
        {"overlong two-byte form", "\xc0\xaf", "", false},
        {"surrogate", "\xed\xa0\x80", "", false},
        {"above the highest code point", "\xf4\x90\x80\x80", "", false},
        {"sequence cut short at the end", "ab\xe6\x97", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        EXPECT_EQ(append_string(written, c.input, valid_only), c.valid_utf8);
        if (c.valid_utf8) {
            EXPECT_EQ(written, c.expected);
            EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), c.input);
        }
    }
}

}  // namespace
}  // namespace velmor::json
