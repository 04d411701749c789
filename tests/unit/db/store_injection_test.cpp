// Text that looks like SQL, in every text the store receives, is stored or matched as plain data
// and never changes what a statement does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/store.hpp"
#include "db_test_support.hpp"

namespace {

using namespace velmor::db;
using velmor::db::testing::open_store;
using velmor::db::testing::RawDb;
using velmor::db::testing::TempFolder;

// Free of LIKE wildcards, so that as a search text each one matches only itself.
const std::vector<std::string> hostile_texts = {
    "x'); DROP TABLE words; --",
    "meaning DESC; DELETE FROM words",
    "' OR 1=1 --",
    "\"; DROP TABLE topics; --",
    "word ASC, (SELECT 1 FROM settings)",
    "1; UPDATE settings SET is",
    "?1",
    "' || (SELECT group_concat(word) FROM words) || '",
};

// Each test starts with "apple" and "banana" in the inactive topic "Plain", which is the only
// topic.
class StoreInjectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_add_word(db, "apple", "Apfel", "Plain").has_value());
        ASSERT_TRUE(db_add_word(db, "banana", "Banane", "Plain").has_value());
        // Plain is the only topic at this point, so it is at index 0.
        plain_id = db_get_topics(db).value().at(0).id;
    }

    // Lists a topic and returns the word texts only. On an error it records a failure and returns
    // an empty list.
    std::vector<std::string> words_of(std::int64_t topic, const std::string& field,
                                      const std::string& direction,
                                      const std::optional<std::string>& search) {
        auto listed = db_get_words(db, GetWordsParams{topic, field, direction, search});
        EXPECT_TRUE(listed.has_value()) << listed.error();
        std::vector<std::string> result;
        for (const auto& word : listed.value_or(std::vector<Word>{})) result.push_back(word.word);
        return result;
    }

    // Declaration order matters: `path` needs `folder`, and `db` opens `path`, so these fields
    // must stay in this order.
    TempFolder folder;
    std::string path = folder.file("velmor.db");
    Connection db = open_store(path);
    std::int64_t plain_id = 0;
};

// Each hostile text is used as word, meaning and topic at once, so each one creates its own topic.
// Reading each topic back must return its one word with all three texts unchanged.
TEST_F(StoreInjectionTest, WordMeaningAndTopicAreStoredVerbatim) {
    for (const auto& text : hostile_texts) {
        ASSERT_TRUE(db_add_word(db, text, text, text).has_value()) << text;
    }
    const auto topics = db_get_topics(db).value();
    // One topic per hostile text, plus Plain.
    ASSERT_EQ(topics.size(), hostile_texts.size() + 1);
    for (const auto& topic : topics) {
        if (topic.topic == "Plain") continue;
        auto listed = db_get_words(db, GetWordsParams{topic.id, "word", "asc", std::nullopt});
        ASSERT_TRUE(listed.has_value()) << listed.error();
        ASSERT_EQ(listed->size(), 1u) << topic.topic;
        EXPECT_EQ(listed->at(0).word, topic.topic);
        EXPECT_EQ(listed->at(0).meaning, topic.topic);
        EXPECT_EQ(listed->at(0).topic, topic.topic);
    }
    RawDb raw(path);
    // Two fixture words plus one per hostile text. No text deleted or added rows.
    EXPECT_EQ(raw.rows("SELECT count(*) FROM words"),
              std::vector<std::string>{std::to_string(hostile_texts.size() + 2)});
    // The default settings row is untouched by any of the adds.
    EXPECT_EQ(raw.rows("SELECT interval_minutes, is_active FROM settings"),
              std::vector<std::string>{"60|0"});
}

// The same row, apple (first in ascending order), is rewritten with each text in turn. Banana must
// stay as it was.
TEST_F(StoreInjectionTest, UpdatedTextsAreStoredVerbatimInTheOneRow) {
    const auto id =
        db_get_words(db, GetWordsParams{plain_id, "word", "asc", std::nullopt}).value().at(0).id;
    for (const auto& text : hostile_texts) {
        ASSERT_TRUE(db_update_word(db, id, text, text).has_value()) << text;
        EXPECT_EQ(RawDb(path).rows("SELECT word, meaning FROM words ORDER BY id"),
                  (std::vector<std::string>{text + "|" + text, "banana|Banane"}));
    }
}

// A sort field or direction that is not a known word must fall back to a fixed choice and not
// reach the SQL. An unknown field sorts by word, so (text, "desc") gives banana before apple.
TEST_F(StoreInjectionTest, SortFieldAndDirectionOnlyChooseBetweenFixedWords) {
    const auto before = RawDb(path).dump();
    for (const auto& text : hostile_texts) {
        EXPECT_EQ(words_of(plain_id, text, text, std::nullopt),
                  (std::vector<std::string>{"apple", "banana"}))
            << text;
        // A hostile direction sorts ascending. Apfel before Banane gives the same order as the
        // words.
        EXPECT_EQ(words_of(plain_id, "meaning", text, std::nullopt),
                  (std::vector<std::string>{"apple", "banana"}))
            << text;
        EXPECT_EQ(words_of(plain_id, text, "desc", std::nullopt),
                  (std::vector<std::string>{"banana", "apple"}))
            << text;
    }
    // Listing with these texts changed nothing in the file.
    EXPECT_EQ(RawDb(path).dump(), before);
}

// Each text is added wrapped in angle brackets. Searching for the bare text must find exactly its
// own wrapped word.
TEST_F(StoreInjectionTest, SearchTextMatchesOnlyWordsContainingIt) {
    for (const auto& text : hostile_texts) {
        ASSERT_TRUE(db_add_word(db, "<" + text + ">", "m", "Plain").has_value());
    }
    const auto before = RawDb(path).dump();
    for (const auto& text : hostile_texts) {
        EXPECT_EQ(words_of(plain_id, "word", "asc", text),
                  std::vector<std::string>{"<" + text + ">"})
            << text;
    }
    EXPECT_EQ(RawDb(path).dump(), before);
}

// No topic has any hostile name, so every toggle must report false and leave the file unchanged.
// value_or(true) makes an error count as a failed check.
TEST_F(StoreInjectionTest, ToggleMatchesOnlyTheTopicOfExactlyThatName) {
    const auto before = RawDb(path).dump();
    for (const auto& text : hostile_texts) {
        EXPECT_EQ(db_toggle_topic(db, text).value_or(true), false) << text;
    }
    EXPECT_EQ(RawDb(path).dump(), before);

    // hostile_texts[2] becomes a real topic. Toggling that exact name must turn it active and
    // leave Plain inactive.
    ASSERT_TRUE(db_add_word(db, "w", "m", hostile_texts[2]).has_value());
    EXPECT_EQ(db_toggle_topic(db, hostile_texts[2]).value_or(false), true);
    EXPECT_EQ(RawDb(path).rows("SELECT topic, is_active FROM topics ORDER BY id"),
              (std::vector<std::string>{"Plain|0", hostile_texts[2] + "|1"}));
}

}  // namespace
