// The word list written straight as JSON text: the same words, order and error texts as the
// record path, with every kind of character escaped and bad stored values refused, on real files.
#include "db/word_list_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/store.hpp"
#include "db_test_support.hpp"

namespace {

using namespace velmor::db;
using velmor::db::testing::open_store;
using velmor::db::testing::RawDb;
using velmor::db::testing::TempFolder;

// The JSON a record list stands for, built field by field with the library.
nlohmann::ordered_json expected_json(const std::vector<Word>& words) {
    // Uses ordered_json so each object keeps its keys in the order they are set here, id first and
    // created_at last, the same order the written text uses.
    auto list = nlohmann::ordered_json::array();
    for (const auto& word : words) {
        nlohmann::ordered_json object;
        object["id"] = word.id;
        object["word"] = word.word;
        object["meaning"] = word.meaning;
        object["topic"] = word.topic;
        object["times_shown"] = word.times_shown;
        // An absent last_shown becomes JSON null, not an empty string.
        object["last_shown"] = word.last_shown ? nlohmann::ordered_json(*word.last_shown)
                                               : nlohmann::ordered_json(nullptr);
        object["created_at"] = word.created_at;
        list.push_back(std::move(object));
    }
    return list;
}

TEST(WordListJson, AFixedListIsWrittenExactly) {
    TempFolder folder;
    const std::string path = folder.file("velmor.db");
    Connection db = open_store(path);
    // In SQL the backslash is an ordinary character, so the meaning holds one backslash followed
    // by a tab and code point 1 from char(9) and char(1); the second word mixes non-ASCII letters
    // and symbols.
    RawDb(path).exec(
        "INSERT INTO topics (id, topic, is_active) VALUES (1, 'T', 1);"
        "INSERT INTO words (id, word, meaning, topic, times_shown, last_shown, created_at) VALUES"
        " (7, 'say \"hi\"', 'back\\slash' || char(9) || char(1), 'T', 3, '2024-01-02 03:04:05',"
        "  '2024-01-01 00:00:00'),"
        " (8, 'café ✓ 😀', 'plain', 'T', 0, NULL, '2024-01-01 00:00:01');");
    auto text = db_get_words_json(db, {1, "word", "asc", std::nullopt});
    // ASSERT ends the test before an error result is dereferenced.
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text,
              "[{\"id\":8,\"word\":\"café ✓ 😀\",\"meaning\":\"plain\",\"topic\":\"T\","
              "\"times_shown\":0,\"last_shown\":null,\"created_at\":\"2024-01-01 00:00:01\"},"
              "{\"id\":7,\"word\":\"say \\\"hi\\\"\",\"meaning\":\"back\\\\slash\\u0009\\u0001\","
              "\"topic\":\"T\",\"times_shown\":3,\"last_shown\":\"2024-01-02 03:04:05\","
              "\"created_at\":\"2024-01-01 00:00:00\"}]");
}

// For each query the text parses to exactly the records the record path reads, in their order.
TEST(WordListJson, MatchesTheRecordsForEveryQuery) {
    TempFolder folder;
    const std::string path = folder.file("velmor.db");
    Connection db = open_store(path);
    RawDb raw(path);
    raw.exec("INSERT INTO topics (id, topic, is_active) VALUES (1, 'T', 1), (2, 'Other', 0);");
    // Enough rows to pass the point where the answer is reserved from the measured rows.
    std::string insert = "INSERT INTO words (word, meaning, topic, times_shown, last_shown) VALUES";
    // Because 37 and 300 share no factor, (i * 37) % 300 visits each of 0..299 once, so words are
    // distinct but inserted out of order (i = 1 gives w37, i = 2 gives w74). Every fifth word gets
    // the non-ASCII suffix that the search case finds, every seventh row goes to the inactive
    // topic Other, and every third row has a last_shown.
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string((i * 37) % 300);
        insert += (i == 0 ? " " : ", ");
        // Each meaning holds quotes, so every row needs escaping.
        insert += "('w" + n + (i % 5 == 0 ? " ünï" : "") + "', 'meaning \"" + n + "\"', '" +
                  (i % 7 == 0 ? "Other" : "T") + "', " + std::to_string(i % 4) + ", " +
                  (i % 3 == 0 ? "'2024-05-06 07:08:09'" : "NULL") + ")";
    }
    raw.exec(insert + ";");

    // Covers the meaning sort with upper-case DESC, the inactive topic, a search padded with white
    // space, a search that matches nothing and a topic id with no rows, so the empty list must
    // agree too.
    const GetWordsParams queries[] = {
        {1, "word", "asc", std::nullopt},   {1, "meaning", "DESC", std::nullopt},
        {2, "word", "desc", std::nullopt},  {1, "word", "asc", "  ünï "},
        {1, "word", "asc", "no such word"}, {99, "word", "asc", std::nullopt},
    };
    for (const auto& query : queries) {
        const std::string label = std::to_string(query.topic_id) + " " + query.sort_field + " " +
                                  query.sort_direction + " " + query.search.value_or("-");
        auto records = db_get_words(db, query);
        ASSERT_TRUE(records) << label << ": " << records.error();
        auto text = db_get_words_json(db, query);
        ASSERT_TRUE(text) << label << ": " << text.error();
        // Comparing parsed values checks content and order but not the text's spacing; the exact
        // text is fixed by AFixedListIsWrittenExactly.
        EXPECT_EQ(nlohmann::ordered_json::parse(*text), expected_json(*records)) << label;
    }
}

// Values other software stored: the first bad column of any row ends the list with the same text
// the record path gives, also when good rows came before it.
TEST(WordListJson, BadStoredValuesGiveTheRecordPathsErrors) {
    // A words table with no NOT NULL or type rules, so a row can hold a blob, a real, an integer
    // date or a null. Its column order gives the indices in the expected errors: id 0, word 1,
    // meaning 2, topic 3, times_shown 4, last_shown 5, created_at 6.
    const std::string loose_words =
        "CREATE TABLE words (id INTEGER PRIMARY KEY AUTOINCREMENT, word TEXT, meaning TEXT, "
        "topic TEXT DEFAULT 'general', times_shown INTEGER DEFAULT 0, last_shown DATETIME, "
        "created_at DATETIME DEFAULT CURRENT_TIMESTAMP);";
    // Most bad rows use the word c, which sorts after the good a and b, so the error arrives after
    // good rows were read.
    const std::string good_rows =
        "INSERT INTO topics (topic, is_active) VALUES ('T', 1);"
        "INSERT INTO words (word, meaning, topic) VALUES ('a', 'fine', 'T'), ('b', 'ok', 'T');";
    struct Case {
        const char* name;
        std::string bad_row;
        std::string expected;
    };
    // A value of the wrong storage class gives "Invalid column type <class> at index: <column>,
    // name: <name>". Text that fails the UTF-8 check gives "Conversion error from type Text at
    // index: <column>, " plus the checker's text, whose index is the byte offset inside the value.
    // A null last_shown is fine, but a null created_at is refused.
    const Case cases[] = {
        {"blob meaning", "INSERT INTO words (word, meaning, topic) VALUES ('c', x'00', 'T');",
         "Invalid column type Blob at index: 2, name: meaning"},
        {"invalid utf-8 word",
         "INSERT INTO words (word, meaning, topic) VALUES (CAST(x'63ff' AS TEXT), 'm', 'T');",
         "Conversion error from type Text at index: 1, invalid utf-8 sequence of 1 bytes from "
         "index 1"},
        {"surrogate in meaning",
         "INSERT INTO words (word, meaning, topic) VALUES ('c', CAST(x'6161eda080' AS TEXT), "
         "'T');",
         "Conversion error from type Text at index: 2, invalid utf-8 sequence of 1 bytes from "
         "index 2"},
        {"cut utf-8 meaning",
         "INSERT INTO words (word, meaning, topic) VALUES ('c', CAST(x'6162e282' AS TEXT), 'T');",
         "Conversion error from type Text at index: 2, incomplete utf-8 byte sequence from index "
         "2"},
        {"real count",
         "INSERT INTO words (word, meaning, topic, times_shown) VALUES ('c', 'm', 'T', 1.5);",
         "Invalid column type Real at index: 4, name: times_shown"},
        {"integer last shown",
         "INSERT INTO words (word, meaning, topic, last_shown) VALUES ('c', 'm', 'T', 5);",
         "Invalid column type Integer at index: 5, name: last_shown"},
        {"invalid utf-8 last shown",
         "INSERT INTO words (word, meaning, topic, last_shown) VALUES ('c', 'm', 'T', "
         "CAST(x'c328' AS TEXT));",
         "Conversion error from type Text at index: 5, invalid utf-8 sequence of 1 bytes from "
         "index 0"},
        {"null created at",
         "INSERT INTO words (word, meaning, topic, created_at) VALUES ('c', 'm', 'T', NULL);",
         "Invalid column type Null at index: 6, name: created_at"},
    };
    const GetWordsParams all_of_topic_1{1, "word", "asc", std::nullopt};
    for (const auto& test : cases) {
        // A fresh folder per case keeps each bad row alone with the two good rows.
        TempFolder folder;
        const std::string path = folder.file("velmor.db");
        // The loose table is made before the store is opened, and the rows are added after it.
        RawDb(path).exec(loose_words);
        Connection db = open_store(path);
        RawDb(path).exec(good_rows + test.bad_row);
        auto records = db_get_words(db, all_of_topic_1);
        auto text = db_get_words_json(db, all_of_topic_1);
        // The message, which dereferences text, is evaluated only when the assertion fails, that
        // is when text holds a value.
        ASSERT_FALSE(text) << test.name << ": " << *text;
        EXPECT_EQ(text.error(), test.expected) << test.name;
        ASSERT_FALSE(records) << test.name;
        EXPECT_EQ(text.error(), records.error()) << test.name;
    }
}

// A statement SQLite refuses gives the same text on both paths.
TEST(WordListJson, ARefusedStatementGivesTheRecordPathsError) {
    TempFolder folder;
    const std::string path = folder.file("velmor.db");
    // This words table has no meaning column, so a statement sorting by meaning is refused when it
    // is prepared, before any row is read.
    RawDb(path).exec(
        "CREATE TABLE words (id INTEGER PRIMARY KEY, word TEXT, topic TEXT);"
        "CREATE TABLE topics (id INTEGER PRIMARY KEY, topic TEXT UNIQUE, is_active BOOLEAN);"
        "CREATE TABLE settings (id INTEGER PRIMARY KEY, interval_minutes INTEGER, is_active "
        "BOOLEAN); INSERT INTO settings (id) VALUES (1);");
    Connection db = open_store(path);
    const GetWordsParams query{1, "meaning", "DESC", "x"};
    auto text = db_get_words_json(db, query);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), db_get_words(db, query).error());
    // Only the start of the message is fixed here.
    EXPECT_TRUE(text.error().starts_with("no such column: meaning in SELECT")) << text.error();
}

}  // namespace
