// Answers as JSON text: the string escaper and the records' exact text and key order.
#include "dispatch/answer_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmor::dispatch {
namespace {

std::string as_json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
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
        EXPECT_EQ(json_string_size(c.input), written.size());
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
    const std::string plain = "abcdefghijklmnopqrstuvwxyz 0123456789";
    for (const auto& special : specials) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            SCOPED_TRACE(special.written + " at " + std::to_string(at));
            const std::string text = plain.substr(0, at) + special.bytes + plain.substr(at);
            const std::string written = as_json_string(text);
            EXPECT_EQ(written,
                      "\"" + plain.substr(0, at) + special.written + plain.substr(at) + "\"");
            EXPECT_EQ(json_string_size(text), written.size());
        }
    }
}

TEST(JsonStringEscaping, AppendsToWhatIsAlreadyWritten) {
    std::string out = "[";
    append_json_string(out, "x");
    EXPECT_EQ(out, R"(["x")");
}

db::Word sample_word() {
    return {7, "run", "to move \"fast\"", "Verbs\\Actions", 3, std::nullopt, "2024-05-01 10:00:00"};
}

TEST(WordAnswer, WritesKeysInRecordOrderWithNullLastShown) {
    EXPECT_EQ(word_json(sample_word()),
              R"({"id":7,"word":"run","meaning":"to move \"fast\"","topic":"Verbs\\Actions",)"
              R"("times_shown":3,"last_shown":null,"created_at":"2024-05-01 10:00:00"})");
}

TEST(WordAnswer, WritesLastShownAsTextOnceShown) {
    auto word = sample_word();
    word.last_shown = "2024-05-02 08:30:00";
    word.id = -9223372036854775807 - 1;
    word.times_shown = 9223372036854775807;
    EXPECT_EQ(word_json(word),
              R"({"id":-9223372036854775808,"word":"run","meaning":"to move \"fast\"",)"
              R"("topic":"Verbs\\Actions","times_shown":9223372036854775807,)"
              R"("last_shown":"2024-05-02 08:30:00","created_at":"2024-05-01 10:00:00"})");
}

TEST(WordAnswer, WritesListsAsArrays) {
    EXPECT_EQ(words_json({}), "[]");
    auto second = sample_word();
    second.id = 8;
    second.word = "line\nbreak";
    const std::string list = words_json({sample_word(), second});
    EXPECT_EQ(list, "[" + word_json(sample_word()) + "," + word_json(second) + "]");
    auto parsed = nlohmann::ordered_json::parse(list);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1]["word"], "line\nbreak");
    std::vector<std::string> keys;
    for (const auto& item : parsed[1].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "word", "meaning", "topic", "times_shown",
                                              "last_shown", "created_at"}));
}

// Long answers are reserved at their exact size; a wrong size shows as spare or regrown capacity.
TEST(ListAnswers, AreWrittenIntoExactlyTheRoomReservedForThem) {
    std::vector<db::Word> words;
    std::vector<db::Topic> topics;
    for (int i = 0; i < 60; ++i) {
        auto word = sample_word();
        word.id = i * 1000003;
        word.times_shown = -i;
        word.word = "w\x01\xc3\xa9\xff" + std::to_string(i);
        if (i % 2 == 0) word.last_shown = "2024-05-02 08:30:00";
        words.push_back(word);
        topics.push_back({-i, "t\"" + std::to_string(i), i % 3 == 0});
    }
    const std::string word_list = words_json(words);
    EXPECT_EQ(word_list.capacity(), word_list.size());
    const std::string topic_list = topics_json(topics);
    EXPECT_EQ(topic_list.capacity(), topic_list.size());
    const std::string one = word_json(words[1]);
    EXPECT_EQ(one.capacity(), one.size());
}

TEST(TopicAnswer, WritesKeysInRecordOrder) {
    EXPECT_EQ(topics_json({}), "[]");
    EXPECT_EQ(topics_json({{1, "Food", true}, {2, "\"q\"", false}}),
              R"([{"id":1,"topic":"Food","is_active":true},)"
              R"({"id":2,"topic":"\"q\"","is_active":false}])");
}

TEST(SettingsAnswer, WritesKeysInRecordOrder) {
    EXPECT_EQ(settings_json({1, 60, false}), R"({"id":1,"interval_minutes":60,"is_active":false})");
    EXPECT_EQ(settings_json({1, -5, true}), R"({"id":1,"interval_minutes":-5,"is_active":true})");
}

TEST(BoolAnswer, WritesJsonLiterals) {
    EXPECT_EQ(bool_json(true), "true");
    EXPECT_EQ(bool_json(false), "false");
    EXPECT_EQ(null_json, "null");
}

}  // namespace
}  // namespace velmor::dispatch
