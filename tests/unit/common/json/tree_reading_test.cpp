// The tree reader against nlohmann's own parser: for every text, the same tree with the same kind
// of number at each place, or a refusal where the library refuses too.
#include "common/json/tree_reading.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "same_json_tree.hpp"

namespace velmor::json {
namespace {

using nlohmann::json;
using namespace std::string_literals;

TEST(JsonTreeReading, BuildsTheTreeTheLibrarysParserBuilds) {
    const std::vector<std::string> accepted = {
        R"({"command":"login","args":{"email":"a@b.c","password":"p"}})",
        R"({"command":"get_words","args":{"params":{"topicId":3,"search":"","sortField":"word"}}})",
        "[0, -0, 1, -1, 9223372036854775807, 9223372036854775808, 18446744073709551615]",
        "[18446744073709551616, -9223372036854775808, -9223372036854775809, 1e2, 1E+2, 10e-1]",
        "[1.5, -0.0, 0.1, 1e-400, -1e-400, 2.2250738585072011e-308, 4.9e-324]",
        "[123456789012345678901234567890, -123456789012345678901234567890.5, "
        "1.7976931348623157e308]",
        R"({"a":1,"a":"two"})",
        R"({"a":{"x":"secret"},"b":true,"a":[2,null]})",
        R"({"":"","z":{},"y":[]})",
        R"(["\u00e9\n\"\\\/\b\f\r\t", "\u0000", "\ud83d\ude00", "é€😀", "\u007f"])",
        " \t\n\r[ 1 , { \"k\" : [ ] } ]\r\n ",
        "\xEF\xBB\xBF{\"a\":1}",
        "{\"a\":1} \0 anything"s,
        "106e0\0"s,
        "1\0.5"s,
        "\"just text\"",
        "null",
        "false",
        std::string(5000, '[') + std::string(5000, ']'),
        "{\"a\":" + std::string(3000, '[') + "{\"b\":\"deep\"}" + std::string(3000, ']') + "}",
    };
    for (const std::string& text : accepted) {
        SCOPED_TRACE(text.substr(0, 80));
        const json expected = json::parse(text, nullptr, false);
        ASSERT_FALSE(expected.is_discarded());
        const auto read = read_json_tree(text);
        ASSERT_TRUE(read);
        EXPECT_TRUE(test_support::same_json_tree(*read, expected))
            << read->dump() << " against " << expected.dump();
    }
}

TEST(JsonTreeReading, RefusesWhatTheLibrarysParserRefuses) {
    // The grammar is the pull reader's (its own tests go through it); these are the places where
    // the tree reader decides for itself, and a few refusals that must come through it.
    const std::vector<std::string> refused = {
        "",
        "1e400",
        "-1e400",
        "[1e999]",
        "{\"a\":1,}",
        "{}x",
        "\"\\ud800\"",
        "\"\xC0\x80\"",
        "\xEF\xBB{}",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\xEF\xBB\xBF{}",
        "/* note */ 1",
        "\0{}"s,
        "[1\0]"s,
        "\"a\0b\""s,
        "tr\0ue"s,
        "[\"a\", {\"password\":\"kept only until the refusal\"}, ]",
        std::string(5000, '['),
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text.substr(0, 80));
        ASSERT_TRUE(json::parse(text, nullptr, false).is_discarded());
        EXPECT_FALSE(read_json_tree(text));
    }
}

}  // namespace
}  // namespace velmor::json
