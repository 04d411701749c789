// Answers as JSON text: the records' exact text and key order.
#include "dispatch/answer_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmor::dispatch {
namespace {

// The fields are in aggregate order: id, word, meaning, topic, times_shown, last_shown,
// created_at. The quotes in the meaning and the backslash in the topic exercise escaping.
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
    // -9223372036854775807 - 1 spells the lowest int64 because the literal 9223372036854775808
    // fits no signed type; both extremes must come out with every digit.
    word.id = -9223372036854775807 - 1;
    word.times_shown = 9223372036854775807;
    EXPECT_EQ(word_json(word),
              R"({"id":-9223372036854775808,"word":"run","meaning":"to move \"fast\"",)"
              R"("topic":"Verbs\\Actions","times_shown":9223372036854775807,)"
              R"("last_shown":"2024-05-02 08:30:00","created_at":"2024-05-01 10:00:00"})");
}

TEST(WordAnswer, WritesListsAsArrays) {
    // An empty list is the two brackets with nothing between them.
    EXPECT_EQ(words_json({}), "[]");
    auto second = sample_word();
    second.id = 8;
    second.word = "line\nbreak";
    const std::string list = words_json({sample_word(), second});
    // A list is each word's own text joined by commas inside brackets, with no spaces.
    EXPECT_EQ(list, "[" + word_json(sample_word()) + "," + word_json(second) + "]");
    auto parsed = nlohmann::ordered_json::parse(list);
    ASSERT_EQ(parsed.size(), 2u);
    // The newline must be escaped in the text for the parse to give it back unchanged.
    EXPECT_EQ(parsed[1]["word"], "line\nbreak");
    std::vector<std::string> keys;
    // items() on ordered_json keeps the text's order, so this checks the key order and not just
    // the set of keys.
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
        // Growing ids, negative counts, a control byte, non-ASCII bytes and an alternating
        // last_shown vary each entry's length, so a size estimate that is off for any field would
        // show.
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
    // A negative interval is written as it is, with no range check.
    EXPECT_EQ(settings_json({1, 60, false}), R"({"id":1,"interval_minutes":60,"is_active":false})");
    EXPECT_EQ(settings_json({1, -5, true}), R"({"id":1,"interval_minutes":-5,"is_active":true})");
}

TEST(BoolAnswer, WritesJsonLiterals) {
    EXPECT_EQ(bool_json(true), "true");
    EXPECT_EQ(bool_json(false), "false");
    // null_json is a constant text, not a call.
    EXPECT_EQ(null_json, "null");
}

}  // namespace
}  // namespace velmor::dispatch
