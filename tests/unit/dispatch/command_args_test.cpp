// The argument kinds: what each accepts and the one wording for what was found and expected.
#include "dispatch/command_args.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace velmor::dispatch {
namespace {

using nlohmann::json;
using velmor::json::describe_json_value;

// One argument as read, holding the value type of its kind.
using ArgValue = std::variant<std::string, std::int64_t, bool, db::GetWordsParams>;

// A case with an empty refusal must be accepted with the value in accepted; otherwise read must
// fail with exactly that text.
struct KindCase {
    ArgKind kind;
    const char* json_text;  // as the page sends it, parsed the way the shell parses it
    ArgValue accepted;      // ignored when `refusal` is set
    std::string refusal;
};

// Sends each scalar kind to its ArgumentKind reader and widens the result into ArgValue;
// get_words_params is not read here and gets an error text that no case expects.
std::expected<ArgValue, std::string> read_as(ArgKind kind, const json& value) {
    switch (kind) {
        case ArgKind::text:
            return ArgumentKind<std::string>::read(value);
        case ArgKind::integer:
            return ArgumentKind<std::int64_t>::read(value);
        case ArgKind::boolean:
            return ArgumentKind<bool>::read(value);
        case ArgKind::get_words_params:
            break;
    }
    return std::unexpected(std::string("not a value kind"));
}

// The value kinds' alternatives compare directly; GetWordsParams is checked in its own test.
bool same_value(const ArgValue& a, const ArgValue& b) {
    // Checking the index first means the std::get calls on b below cannot throw.
    if (a.index() != b.index()) return false;
    if (const auto* text = std::get_if<std::string>(&a)) return *text == std::get<std::string>(b);
    if (const auto* number = std::get_if<std::int64_t>(&a)) {
        return *number == std::get<std::int64_t>(b);
    }
    if (const auto* flag = std::get_if<bool>(&a)) return *flag == std::get<bool>(b);
    // A GetWordsParams alternative lands here, so two of them never compare equal.
    return false;
}

TEST(ArgumentKinds, AcceptOnlyTheirOwnJsonValues) {
    // The wording is "invalid type: <found>, expected <wanted>" for a JSON value of the wrong type
    // and "invalid value" for an integer outside int64. Integers and floats are shown in
    // backticks, strings are quoted, and null, arrays and objects are shown by name only. A float
    // always shows a decimal part, so 1e3 appears as 1000.0, and a whole float such as 5.0 is
    // still refused as an integer. -0 reads as 0.
    const std::vector<KindCase> cases = {
        {ArgKind::text, R"("")", std::string(), ""},
        {ArgKind::text, R"("  any \"content\" ")", std::string("  any \"content\" "), ""},
        {ArgKind::text, "null", {}, "invalid type: null, expected a string"},
        {ArgKind::text, "5", {}, "invalid type: integer `5`, expected a string"},
        {ArgKind::text, "-5", {}, "invalid type: integer `-5`, expected a string"},
        {ArgKind::text, "2.5", {}, "invalid type: floating point `2.5`, expected a string"},
        {ArgKind::text, "false", {}, "invalid type: boolean `false`, expected a string"},
        {ArgKind::text, R"(["a"])", {}, "invalid type: array, expected a string"},
        {ArgKind::text, R"({"a":1})", {}, "invalid type: object, expected a string"},

        {ArgKind::integer, "5", std::int64_t{5}, ""},
        {ArgKind::integer, "0", std::int64_t{0}, ""},
        {ArgKind::integer, "-0", std::int64_t{0}, ""},
        {ArgKind::integer, "9223372036854775807", std::int64_t{9223372036854775807}, ""},
        {ArgKind::integer, "-9223372036854775808", std::int64_t{-9223372036854775807 - 1}, ""},
        {ArgKind::integer, R"("5")", {}, R"(invalid type: string "5", expected i64)"},
        {ArgKind::integer, "5.5", {}, "invalid type: floating point `5.5`, expected i64"},
        {ArgKind::integer, "5.0", {}, "invalid type: floating point `5.0`, expected i64"},
        {ArgKind::integer, "1e3", {}, "invalid type: floating point `1000.0`, expected i64"},
        {ArgKind::integer,
         "9223372036854775808",
         {},
         "invalid value: integer `9223372036854775808`, expected i64"},
        {ArgKind::integer,
         "18446744073709551615",
         {},
         "invalid value: integer `18446744073709551615`, expected i64"},
        {ArgKind::integer, "true", {}, "invalid type: boolean `true`, expected i64"},
        {ArgKind::integer, "null", {}, "invalid type: null, expected i64"},
        {ArgKind::integer, "[5]", {}, "invalid type: array, expected i64"},
        {ArgKind::integer, R"({"id":5})", {}, "invalid type: object, expected i64"},

        {ArgKind::boolean, "true", true, ""},
        {ArgKind::boolean, "false", false, ""},
        {ArgKind::boolean, "1", {}, "invalid type: integer `1`, expected a boolean"},
        {ArgKind::boolean, "0", {}, "invalid type: integer `0`, expected a boolean"},
        {ArgKind::boolean, R"("true")", {}, R"(invalid type: string "true", expected a boolean)"},
        {ArgKind::boolean, "null", {}, "invalid type: null, expected a boolean"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the kind and the input text to every failure inside this iteration.
        SCOPED_TRACE(std::string(arg_kind_name(c.kind)) + " from " + c.json_text);
        // nlohmann::json parses a non-negative integer beyond int64 as an unsigned number, so the
        // two oversized cases reach the integer reader as integers and are refused by value, not
        // by type.
        auto read = read_as(c.kind, json::parse(c.json_text));
        if (c.refusal.empty()) {
            ASSERT_TRUE(read.has_value()) << read.error();
            // same_value compares only the value kinds, which is all this table holds.
            EXPECT_TRUE(same_value(*read, c.accepted));
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), c.refusal);
        }
    }
}

TEST(ArgumentKinds, DescribeTextsWithTheirQuotesEscaped) {
    // The found value is described like JSON text: the inner quotes and the newline come out
    // escaped.
    EXPECT_EQ(describe_json_value(json("say \"5\"\n")), R"(string "say \"5\"\n")");
}

}  // namespace
}  // namespace velmor::dispatch
