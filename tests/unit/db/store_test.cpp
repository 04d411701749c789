// The store's operations on a real database file: schema, words, topics, settings, the word list
// with its sorting and search, and the random pick.
#include "db/store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "db_test_support.hpp"

namespace {

using namespace velmor::db;
using velmor::db::testing::open_store;
using velmor::db::testing::RawDb;
using velmor::db::testing::TempFolder;

// Each test gets a fresh file, opened through open_store, with no topics.
class StoreTest : public ::testing::Test {
  protected:
    void add(const std::string& word, const std::string& meaning, const std::string& topic) {
        ASSERT_TRUE(db_add_word(db, word, meaning, topic).has_value());
    }

    std::vector<Topic> topics() {
        auto result = db_get_topics(db);
        EXPECT_TRUE(result.has_value()) << result.error();
        return result.value_or(std::vector<Topic>{});
    }

    // Finds a topic's id by exact name. If it is missing, it records a failure and returns -1,
    // which lists nothing.
    std::int64_t topic_id(const std::string& name) {
        for (const auto& topic : topics()) {
            if (topic.topic == name) return topic.id;
        }
        ADD_FAILURE() << "no topic " << name;
        return -1;
    }

    // Lists a topic by name. By default there is no search and the sort is by word ascending.
    std::vector<Word> words(const std::string& topic, std::optional<std::string> search = {},
                            const std::string& field = "word",
                            const std::string& direction = "asc") {
        auto result = db_get_words(db, GetWordsParams{topic_id(topic), field, direction, search});
        EXPECT_TRUE(result.has_value()) << result.error();
        return result.value_or(std::vector<Word>{});
    }

    static std::vector<std::string> names(const std::vector<Word>& list) {
        std::vector<std::string> result;
        for (const auto& word : list) result.push_back(word.word);
        return result;
    }

    // `path` needs `folder` and `db` opens `path`, so these fields must keep this order.
    TempFolder folder;
    std::string path = folder.file("velmor.db");
    Connection db = open_store(path);
};

// A new file gets exactly the three tables and a settings row (id 1, 60 minutes, inactive). Raw
// rows are printed with "|" between columns.
TEST_F(StoreTest, NewFileGetsTheThreeTablesAndTheDefaultSettingsRow) {
    RawDb raw(path);
    EXPECT_EQ(raw.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"settings", "topics", "words"}));
    EXPECT_EQ(raw.rows("SELECT id, interval_minutes, is_active FROM settings"),
              std::vector<std::string>{"1|60|0"});
    auto settings = db_get_settings(db);
    ASSERT_TRUE(settings.has_value()) << settings.error();
    EXPECT_EQ(settings->id, 1);
    EXPECT_EQ(settings->interval_minutes, 60);
    EXPECT_FALSE(settings->is_active);
}

// A word, changed settings and an active topic must survive a second open_store on the same file,
// which runs the schema again.
TEST_F(StoreTest, RunningTheSchemaAgainOnReopenKeepsEverything) {
    add("laufen", "to run", "Verbs");
    ASSERT_TRUE(db_update_settings(db, 15, true).has_value());
    ASSERT_TRUE(db_toggle_topic(db, "Verbs").has_value());
    const auto before = RawDb(path).dump();

    // Replaces the fixture's connection with a new one on the same file, so the schema runs on a
    // database that already holds data.
    db = open_store(path);

    EXPECT_EQ(RawDb(path).dump(), before);
    auto settings = db_get_settings(db);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->interval_minutes, 15);
    EXPECT_TRUE(settings->is_active);
}

// Two adds to one topic create one topic row, inactive. A new word starts with zero shows, no
// last_shown and a created_at timestamp.
TEST_F(StoreTest, AddingWordsCreatesEachTopicOnceAndInactive) {
    add("gehen", "to go", "Verbs");
    add("sehen", "to see", "Verbs");
    ASSERT_EQ(topics().size(), 1u);
    EXPECT_EQ(topics()[0].topic, "Verbs");
    EXPECT_FALSE(topics()[0].is_active);

    const auto listed = words("Verbs");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].word, "gehen");
    EXPECT_EQ(listed[0].meaning, "to go");
    EXPECT_EQ(listed[0].topic, "Verbs");
    EXPECT_EQ(listed[0].times_shown, 0);
    EXPECT_FALSE(listed[0].last_shown.has_value());
    EXPECT_TRUE(
        std::regex_match(listed[0].created_at, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << listed[0].created_at;
}

// Adding to a topic that was toggled active must not reset it to inactive.
TEST_F(StoreTest, AddingAWordLeavesAnActiveTopicActive) {
    add("rot", "red", "Colours");
    ASSERT_EQ(db_toggle_topic(db, "Colours").value_or(false), true);
    add("blau", "blue", "Colours");
    ASSERT_EQ(topics().size(), 1u);
    EXPECT_TRUE(topics()[0].is_active);
}

// Empty word, meaning and topic are all accepted. Topic names that differ only in case are two
// topics.
TEST_F(StoreTest, StoresEmptyTextsAndTopicNamesByExactBytes) {
    add("", "", "");
    add("Apfel", "apple", "Food");
    add("Brot", "bread", "food");
    const auto all = topics();
    ASSERT_EQ(all.size(), 3u);
    // Ascending byte order: the empty name, then upper case before lower case.
    EXPECT_EQ(all[0].topic, "");
    EXPECT_EQ(all[1].topic, "Food");
    EXPECT_EQ(all[2].topic, "food");
    const auto empty = words("");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].word, "");
    EXPECT_EQ(empty[0].meaning, "");
    EXPECT_EQ(names(words("food")), std::vector<std::string>{"Brot"});
}

// Toggling matches the name exactly, so "numbers" does not reach "Numbers". A miss returns false
// and writes nothing.
TEST_F(StoreTest, TogglingFlipsAnExistingTopicAndReportsAMissingOne) {
    add("eins", "one", "Numbers");
    const auto before = RawDb(path).dump();
    EXPECT_EQ(db_toggle_topic(db, "numbers").value_or(true), false);
    EXPECT_EQ(db_toggle_topic(db, "Nothing").value_or(true), false);
    EXPECT_EQ(RawDb(path).dump(), before);

    // Each toggle flips the flag: true, then back to false.
    EXPECT_EQ(db_toggle_topic(db, "Numbers").value_or(false), true);
    EXPECT_TRUE(topics()[0].is_active);
    EXPECT_EQ(db_toggle_topic(db, "Numbers").value_or(false), true);
    EXPECT_FALSE(topics()[0].is_active);
}

// "Hund" sorts before "Katze", so index 0 is Hund. Its topic must stay "Animals", and Katze must
// be untouched.
TEST_F(StoreTest, UpdateChangesOnlyTheNamedWord) {
    add("Hund", "dog", "Animals");
    add("Katze", "cat", "Animals");
    const auto id = words("Animals")[0].id;
    ASSERT_TRUE(db_update_word(db, id, "Hündin", "female dog").has_value());
    const auto listed = words("Animals");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].word, "Hündin");
    EXPECT_EQ(listed[0].meaning, "female dog");
    EXPECT_EQ(listed[0].topic, "Animals");
    EXPECT_EQ(listed[1].word, "Katze");
    EXPECT_EQ(listed[1].meaning, "cat");
}

// Unknown or negative ids are not errors. The statements simply match no row.
TEST_F(StoreTest, UpdateAndDeleteOfAMissingIdSucceedAndChangeNothing) {
    add("Haus", "house", "Places");
    const auto before = RawDb(path).dump();
    EXPECT_TRUE(db_update_word(db, 999, "x", "y").has_value());
    EXPECT_TRUE(db_delete_word(db, 999).has_value());
    EXPECT_TRUE(db_delete_word(db, -1).has_value());
    EXPECT_EQ(RawDb(path).dump(), before);
}

// The topic row outlives its words. The id of a later word is above both deleted ids, so deleted
// ids are not handed out again.
TEST_F(StoreTest, DeletingTheLastWordKeepsItsTopicAndNoIdIsReused) {
    add("Baum", "tree", "Nature");
    add("See", "lake", "Nature");
    const auto listed = words("Nature");
    ASSERT_TRUE(db_delete_word(db, listed[0].id).has_value());
    ASSERT_TRUE(db_delete_word(db, listed[1].id).has_value());
    EXPECT_TRUE(words("Nature").empty());
    ASSERT_EQ(topics().size(), 1u);
    EXPECT_EQ(topics()[0].topic, "Nature");

    add("Berg", "mountain", "Nature");
    EXPECT_GT(words("Nature")[0].id, std::max(listed[0].id, listed[1].id));
}

// The rules the cases show: only the exact lowercase names "word" and "meaning" choose a column,
// and anything else sorts by word. Only "desc" in any ASCII case sorts descending, and anything
// else sorts ascending. For example, ("Meaning", "desc") gives the word order descending: c, b, a,
// B.
TEST_F(StoreTest, SortsByTheChosenColumnAndDirection) {
    // Word order and meaning order differ, and byte order puts upper case first.
    add("a", "z", "T");
    add("B", "y", "T");
    add("b", "x", "T");
    add("c", "w", "T");
    const std::vector<std::string> word_asc{"B", "a", "b", "c"};
    const std::vector<std::string> word_desc{"c", "b", "a", "B"};
    // Meanings w, x, y, z belong to c, b, B, a.
    const std::vector<std::string> meaning_asc{"c", "b", "B", "a"};
    const std::vector<std::string> meaning_desc{"a", "B", "b", "c"};
    struct Case {
        std::string field;
        std::string direction;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"word", "asc", word_asc},
        {"word", "DESC", word_desc},
        {"meaning", "DESC", meaning_desc},
        {"meaning", "Desc", meaning_desc},
        {"meaning", "asc", meaning_asc},
        {"Meaning", "desc", word_desc},
        {"MEANING", "", word_asc},
        {"", "", word_asc},
        {" meaning", "desc", word_desc},
        {"meaning ", "asc", word_asc},
        {"meaning", " desc", meaning_asc},
        {"meaning", "descending", meaning_asc},
        {"meaning", "\xEF\xBC\xA4\xEF\xBC\xA5\xEF\xBC\xB3\xEF\xBC\xA3", meaning_asc},
        {"times_shown", "desc", word_desc},
        {"id", "asc", word_asc},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(names(words("T", std::nullopt, test.field, test.direction)), test.expected)
            << "sortField '" << test.field << "', sortDirection '" << test.direction << "'";
    }
}

// Search is trimmed of surrounding whitespace, and blank or missing text lists everything. The
// rest is matched against the word column with LIKE: ASCII case folded, "_" one character, "%" any
// run. Results keep byte order, so "a-c" ('-' is below 'b') precedes "abc".
TEST_F(StoreTest, SearchMatchesTheWordColumnOnlyWithLikeRules) {
    for (const char* word : {"cAB", "abc", "a-c", "\xC3\xA9t\xC3\xA9"}) add(word, "m", "S");
    // "ab" appears only in this meaning, so the word column alone is searched.
    add("xyz", "ab in the meaning only", "S");
    // A match in another topic must not appear.
    add("abcd", "another topic", "Other");
    const std::vector<std::string> all{"a-c", "abc", "cAB", "xyz", "\xC3\xA9t\xC3\xA9"};
    struct Case {
        std::optional<std::string> search;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, all},
        {"", all},
        {"  \t ", all},
        {"ab", {"abc", "cAB"}},
        {"  ab  ", {"abc", "cAB"}},
        {"\xE3\x80\x80"
         "ab"
         "\xC2\xA0",
         {"abc", "cAB"}},  // U+3000 ... U+00A0
        {"AB", {"abc", "cAB"}},
        {"a b", {}},
        {"a_c", {"a-c", "abc"}},
        {"%", all},
        {"c%", {"a-c", "abc", "cAB"}},
        {"\xC3\xA9t\xC3\xA9", {"\xC3\xA9t\xC3\xA9"}},
        {"\xC3\x89T\xC3\x89", {}},  // upper-case accented letters: LIKE folds ASCII only
        {"meaning", {}},
        {"abcd", {}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(names(words("S", test.search)), test.expected)
            << (test.search ? *test.search : std::string("<none>"));
    }
}

// Only id 1 exists. The other ids, including the largest int64, give an empty list and not an
// error.
TEST_F(StoreTest, ATopicIdThatNamesNoTopicListsNothing) {
    add("eins", "one", "Numbers");
    for (const std::int64_t id : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{2},
                                  std::numeric_limits<std::int64_t>::max()}) {
        auto listed = db_get_words(db, GetWordsParams{id, "word", "asc", std::nullopt});
        ASSERT_TRUE(listed.has_value()) << listed.error();
        EXPECT_TRUE(listed->empty()) << id;
    }
}

TEST_F(StoreTest, RandomPickIsNoneWithoutAWordOfAnActiveTopic) {
    // value_or(Word{}) turns an error into a present word, so only a successful empty result
    // passes.
    EXPECT_EQ(db_pick_random_word(db).value_or(Word{}), std::nullopt);

    add("eins", "one", "Numbers");
    EXPECT_EQ(db_pick_random_word(db).value(), std::nullopt) << "no topic is active";

    add("rot", "red", "Colours");
    ASSERT_TRUE(db_toggle_topic(db, "Colours").value());
    // Deletes the only Colours word, leaving an active topic with no words.
    ASSERT_TRUE(db_delete_word(db, words("Colours")[0].id).has_value());
    EXPECT_EQ(db_pick_random_word(db).value(), std::nullopt) << "the active topic has no words";
}

// Only Numbers is active, so all 40 draws must come from it, and the word of inactive Colours must
// never be drawn.
TEST_F(StoreTest, RandomPickDrawsOnlyFromActiveTopics) {
    add("eins", "one", "Numbers");
    add("zwei", "two", "Numbers");
    add("rot", "red", "Colours");
    ASSERT_TRUE(db_toggle_topic(db, "Numbers").value());
    std::set<std::string> seen;
    for (int draw = 0; draw < 40; ++draw) {
        auto picked = db_pick_random_word(db);
        ASSERT_TRUE(picked.has_value()) << picked.error();
        ASSERT_TRUE(picked->has_value());
        EXPECT_EQ((*picked)->topic, "Numbers");
        seen.insert((*picked)->word);
    }
    EXPECT_EQ(seen.count("rot"), 0u);
}

// Each mark adds 1 to times_shown and sets last_shown. The other word stays at 0, and an unknown
// id succeeds.
TEST_F(StoreTest, MarkingShownCountsAndStampsEachTime) {
    add("eins", "one", "Numbers");
    add("zwei", "two", "Numbers");
    // Index 0 is "eins", the first in ascending order.
    const auto id = words("Numbers")[0].id;
    ASSERT_TRUE(db_mark_word_shown(db, id).has_value());
    ASSERT_TRUE(db_mark_word_shown(db, id).has_value());
    const auto listed = words("Numbers");
    EXPECT_EQ(listed[0].times_shown, 2);
    ASSERT_TRUE(listed[0].last_shown.has_value());
    EXPECT_TRUE(
        std::regex_match(*listed[0].last_shown, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(listed[1].times_shown, 0);
    EXPECT_FALSE(listed[1].last_shown.has_value());
    EXPECT_TRUE(db_mark_word_shown(db, 999).has_value());
}

// The interval is stored unchecked, from the int64 minimum to the maximum. An even value selects
// an active flag, so the minimum, whose remainder is 0, ends active.
TEST_F(StoreTest, StoresAnyIntervalAsGiven) {
    for (const std::int64_t minutes :
         {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1441},
          std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        ASSERT_TRUE(db_update_settings(db, minutes, minutes % 2 == 0).has_value());
        auto settings = db_get_settings(db);
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->interval_minutes, minutes);
        EXPECT_EQ(settings->is_active, minutes % 2 == 0);
    }
    // The flag ends up stored as an SQLite integer, not as text.
    EXPECT_EQ(RawDb(path).rows("SELECT typeof(is_active) FROM settings"),
              std::vector<std::string>{"integer"});
}

// With the settings row deleted, both the update and the read must report "Query returned no
// rows", and the update must not insert a new row.
TEST_F(StoreTest, UpdatingSettingsWithoutTheRowIsAnError) {
    RawDb(path).exec("DELETE FROM settings");
    EXPECT_EQ(velmor::db::testing::outcome(db_update_settings(db, 15, true)),
              "Query returned no rows");
    EXPECT_TRUE(RawDb(path).rows("SELECT * FROM settings").empty());
    EXPECT_EQ(velmor::db::testing::outcome(db_get_settings(db)), "Query returned no rows");
}

}  // namespace
