// The store's error texts from real files: a file that cannot be opened, a read-only database, a
// database locked by another connection, values written by other software, and tables that lack
// columns.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "db/store.hpp"
#include "db_test_support.hpp"

namespace {

using namespace velmor::db;
using velmor::db::testing::open_store;
using velmor::db::testing::outcome;
using velmor::db::testing::RawDb;
using velmor::db::testing::TempFolder;

using Operation = std::function<std::string(Connection&)>;

// Listing parameters for topic id 1, sorted by word ascending, with no search. In every
// foreign-data case that lists words, `active_topic` inserts the first topic row, so its
// AUTOINCREMENT id is 1.
const GetWordsParams all_of_topic_1{1, "word", "asc", std::nullopt};

// The parent folder "missing" does not exist, so opening fails, and the message repeats the path
// exactly as given.
TEST(StoreErrors, AFileThatCannotBeOpenedNamesThePath) {
    TempFolder folder;
    const std::string path = folder.file("missing/velmor.db");
    EXPECT_EQ(outcome(open_database(path)), "unable to open database file: " + path);
    // A 10-byte name with an embedded NUL. The expected text holds all 10 bytes, so the error
    // repeats the full std::string and is not cut at the NUL.
    EXPECT_EQ(outcome(open_database(std::string("velmor\0.db", 10))),
              "unable to open database file: " + std::string("velmor\0.db", 10));
}

TEST(StoreErrors, OpeningCreatesTheFileAndAcceptsUriNames) {
    TempFolder folder;
    const std::string path = folder.file("velmor.db");
    // Opening a path that does not exist yet must succeed and leave a file on disk.
    ASSERT_TRUE(open_database(path).has_value());
    EXPECT_TRUE(std::filesystem::exists(path));
    // A "file:" URI with a query part must be accepted as a name. The read-only test below depends
    // on this.
    EXPECT_TRUE(open_database("file:" + path + "?mode=ro").has_value());
}

// Each store write through a read-only connection must return SQLite's own text, leave the file
// byte-for-byte unchanged, and leave reads working.
TEST(StoreErrors, EveryWriteToAReadOnlyDatabaseFailsWithSqlitesText) {
    TempFolder folder;
    const std::string path = folder.file("velmor.db");
    {
        // The inner block closes this writable connection before the snapshot and the read-only
        // open, so no second writer is open during the checks.
        Connection db = open_store(path);
        ASSERT_TRUE(db_add_word(db, "eins", "one", "Numbers").has_value());
    }
    // A snapshot of the whole file taken through a separate raw connection. It is compared again
    // at the end to prove that no failed write changed anything.
    const auto before = RawDb(path).dump();
    auto opened = open_database("file:" + path + "?mode=ro");
    ASSERT_TRUE(opened.has_value()) << opened.error();
    Connection& db = *opened;

    // Each entry pairs a label for the failure message with one write operation. Ids 1 and
    // "Numbers" exist, so every call would change a row if the write went through.
    const std::vector<std::pair<const char*, Operation>> writes = {
        {"schema", [](Connection& c) { return outcome(db_init_schema(c)); }},
        {"add word",
         [](Connection& c) { return outcome(db_add_word(c, "zwei", "two", "Numbers")); }},
        {"update word", [](Connection& c) { return outcome(db_update_word(c, 1, "x", "y")); }},
        {"delete word", [](Connection& c) { return outcome(db_delete_word(c, 1)); }},
        {"toggle topic", [](Connection& c) { return outcome(db_toggle_topic(c, "Numbers")); }},
        {"update settings", [](Connection& c) { return outcome(db_update_settings(c, 5, true)); }},
        {"mark shown", [](Connection& c) { return outcome(db_mark_word_shown(c, 1)); }},
    };
    for (const auto& [name, write] : writes) {
        // The expected text is the same for the schema run as for row changes, so even
        // db_init_schema on an existing file attempts a write.
        EXPECT_EQ(write(db), "attempt to write a readonly database") << name;
    }
    EXPECT_EQ(RawDb(path).dump(), before);
    // The read still succeeds after the failed writes, so none of them left the connection
    // unusable.
    EXPECT_EQ(outcome(db_get_settings(db)), "ok");
}

// Another connection holds an exclusive lock, so a store write must give up with SQLite's
// "database is locked". Once the lock is released, the same write succeeds on the same connection.
TEST(StoreErrors, ALockedDatabaseFailsAfterTheBusyTimeout) {
    TempFolder folder;
    const std::string path = folder.file("velmor.db");
    Connection db = open_store(path);
    RawDb other(path);
    // BEGIN EXCLUSIVE takes the write lock and keeps it until the ROLLBACK below, so every write
    // from `db` is blocked in between.
    other.exec("BEGIN EXCLUSIVE");
    // Waits the full busy timeout (5 s) once.
    EXPECT_EQ(outcome(db_update_settings(db, 15, true)), "database is locked");
    // Releasing the lock shows that the earlier failure left `db` usable, with no transaction left
    // pending.
    other.exec("ROLLBACK");
    EXPECT_EQ(outcome(db_update_settings(db, 15, true)), "ok");
}

// A file another program wrote: `setup` runs on a plain connection after the schema exists.
struct ForeignDataCase {
    // Label printed when the case fails.
    const char* name;
    // SQL run on a raw connection after open_store, to plant the odd values.
    std::string setup;
    // The store call whose error text is checked.
    Operation operation;
    // The exact error text the operation must return. Column indexes count from 0 in the
    // statement's SELECT list.
    std::string expected;
};

// Each case plants one value the store cannot read and checks the error names its type, index and
// column. The loose `words` table is created before open_store, and the NOT NULL and type cases
// rely on that layout staying in place.
TEST(StoreErrors, ValuesOfTheWrongKindAreReportedByColumn) {
    // Another program's words table without the NOT NULL constraints.
    const std::string loose_words =
        "CREATE TABLE words (id INTEGER PRIMARY KEY AUTOINCREMENT, word TEXT, meaning TEXT, "
        "topic TEXT DEFAULT 'general', times_shown INTEGER DEFAULT 0, last_shown DATETIME, "
        "created_at DATETIME DEFAULT CURRENT_TIMESTAMP);";
    // Makes topic 'T' active and adds one readable word. Cases that add a bad row after it test
    // that the bad row is still reported and not skipped.
    const std::string active_topic =
        "INSERT INTO topics (topic, is_active) VALUES ('T', 1);"
        "INSERT INTO words (word, meaning, topic) VALUES ('a good one', 'fine', 'T');";
    // Lists topic id 1 sorted by word ascending. Any unreadable row in that topic turns the whole
    // result into an error.
    const auto list = [](Connection& c) { return outcome(db_get_words(c, all_of_topic_1)); };
    // db_pick_random_word draws one random word from an active topic. The loop returns the first
    // error seen, or "ok" if all 200 draws succeed.
    const auto pick = [](Connection& c) {
        // The good row may come first; draw until the bad one is met.
        for (int draw = 0; draw < 200; ++draw) {
            auto picked = db_pick_random_word(c);
            if (!picked) return picked.error();
        }
        return std::string("ok");
    };
    // Reads all topics, so one unreadable topic row fails the call.
    const auto topics = [](Connection& c) { return outcome(db_get_topics(c)); };
    // Reads the single settings row.
    const auto settings = [](Connection& c) { return outcome(db_get_settings(c)); };

    // Index numbers follow the listing's column order: id 0, word 1, meaning 2, topic 3,
    // times_shown 4, last_shown 5, created_at 6. Topics read id 0, topic 1, is_active 2. Settings
    // read id 0, interval_minutes 1, is_active 2. For example, a NULL meaning is reported "at
    // index: 2, name: meaning". A missing settings row gives "Query returned no rows" instead.
    const ForeignDataCase cases[] = {
        {"null meaning",
         active_topic + "INSERT INTO words (word, meaning, topic) VALUES ('b', NULL, 'T');", list,
         "Invalid column type Null at index: 2, name: meaning"},
        {"blob meaning",
         active_topic + "INSERT INTO words (word, meaning, topic) VALUES ('b', x'00', 'T');", list,
         "Invalid column type Blob at index: 2, name: meaning"},
        {"invalid utf-8 meaning",
         active_topic +
             "INSERT INTO words (word, meaning, topic) VALUES ('b', CAST(x'61ff62' AS TEXT), 'T');",
         list,
         "Conversion error from type Text at index: 2, invalid utf-8 sequence of 1 bytes from "
         "index 1"},
        {"cut utf-8 meaning",
         active_topic + "INSERT INTO words (word, meaning, topic) VALUES ('b', CAST(x'6162e282' AS "
                        "TEXT), 'T');",
         list,
         "Conversion error from type Text at index: 2, incomplete utf-8 byte sequence from index "
         "2"},
        {"text count",
         active_topic + "INSERT INTO words (word, meaning, topic, times_shown) VALUES ('b', 'm', "
                        "'T', 'many');",
         list, "Invalid column type Text at index: 4, name: times_shown"},
        {"real count",
         active_topic +
             "INSERT INTO words (word, meaning, topic, times_shown) VALUES ('b', 'm', 'T', 1.5);",
         list, "Invalid column type Real at index: 4, name: times_shown"},
        {"integer last shown",
         active_topic +
             "INSERT INTO words (word, meaning, topic, last_shown) VALUES ('b', 'm', 'T', 5);",
         list, "Invalid column type Integer at index: 5, name: last_shown"},
        {"null created at",
         active_topic +
             "INSERT INTO words (word, meaning, topic, created_at) VALUES ('b', 'm', 'T', NULL);",
         list, "Invalid column type Null at index: 6, name: created_at"},
        {"picked null word",
         active_topic + "INSERT INTO words (word, meaning, topic) VALUES (NULL, 'm', 'T');", pick,
         "Invalid column type Null at index: 1, name: word"},
        {"picked blob word",
         active_topic + "INSERT INTO words (word, meaning, topic) VALUES (x'00', 'm', 'T');", pick,
         "Invalid column type Blob at index: 1, name: word"},
        {"picked invalid utf-8 topic",
         "INSERT INTO topics (topic, is_active) VALUES (CAST(x'c328' AS TEXT), 1);"
         "INSERT INTO words (word, meaning, topic) VALUES ('b', 'm', CAST(x'c328' AS TEXT));",
         pick,
         "Conversion error from type Text at index: 3, invalid utf-8 sequence of 1 bytes from "
         "index 0"},
        {"null topic name", "INSERT INTO topics (topic, is_active) VALUES (NULL, 0);", topics,
         "Invalid column type Null at index: 1, name: topic"},
        {"text active flag", "INSERT INTO topics (topic, is_active) VALUES ('T', 'yes');", topics,
         "Invalid column type Text at index: 2, name: is_active"},
        {"real active flag", "INSERT INTO topics (topic, is_active) VALUES ('T', 0.5);", topics,
         "Invalid column type Real at index: 2, name: is_active"},
        {"text interval", "UPDATE settings SET interval_minutes = 'soon';", settings,
         "Invalid column type Text at index: 1, name: interval_minutes"},
        {"null settings flag", "UPDATE settings SET is_active = NULL;", settings,
         "Invalid column type Null at index: 2, name: is_active"},
        {"no settings row", "DELETE FROM settings;", settings, "Query returned no rows"},
    };
    // Each case gets its own folder and file, so one case's planted rows never reach another.
    for (const auto& test : cases) {
        TempFolder folder;
        const std::string path = folder.file("velmor.db");
        // Creating the loose table first means the schema run inside open_store finds a `words`
        // table already there.
        RawDb(path).exec(loose_words);
        Connection db = open_store(path);
        // The setup runs after open_store, so the `topics` table and the default settings row
        // already exist for the INSERT and UPDATE statements to act on.
        RawDb(path).exec(test.setup);
        // The case name is streamed into the failure message, so a mismatch shows which case
        // failed.
        EXPECT_EQ(test.operation(db), test.expected) << test.name;
    }
}

// Tables of an older or foreign layout, each created as the only odd one of the three.
const std::string proper_words =
    "CREATE TABLE words (id INTEGER PRIMARY KEY AUTOINCREMENT, word TEXT NOT NULL, meaning TEXT "
    "NOT "
    "NULL, topic TEXT DEFAULT 'general', times_shown INTEGER DEFAULT 0, last_shown DATETIME, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP);";
// Topics with the `is_active` column the store reads and writes.
const std::string proper_topics =
    "CREATE TABLE topics (id INTEGER PRIMARY KEY AUTOINCREMENT, topic TEXT UNIQUE, is_active "
    "BOOLEAN DEFAULT 0);";
// Settings with both columns and the row with id 1 that the store reads.
const std::string proper_settings =
    "CREATE TABLE settings (id INTEGER PRIMARY KEY, interval_minutes INTEGER DEFAULT 60, is_active "
    "BOOLEAN DEFAULT 0); INSERT INTO settings (id) VALUES (1);";
// `words` lacks meaning, times_shown, last_shown and created_at. The other two tables are proper.
const std::string short_words =
    "CREATE TABLE words (id INTEGER PRIMARY KEY, word TEXT, topic TEXT);" + proper_topics +
    proper_settings;
// `topics` lacks is_active. The other two tables are proper.
const std::string short_topics =
    proper_words + "CREATE TABLE topics (id INTEGER PRIMARY KEY, topic TEXT UNIQUE);" +
    proper_settings;
// `settings` lacks both of its value columns and has no row.
const std::string short_settings =
    proper_words + proper_topics + "CREATE TABLE settings (id INTEGER PRIMARY KEY);";

// Every statement that names a missing column is refused when it is prepared, and the text shows
// the statement and where SQLite stopped.
TEST(StoreErrors, AStatementSqliteRefusesShowsItsTextAndOffset) {
    // One store call run against one layout, with the statement text SQLite is expected to quote.
    struct Case {
        const char* name;
        std::string layout;
        Operation operation;
        // SQLite's message, whose last space-separated word is the missing column.
        std::string message;
        // The exact SQL text the store sends, as it must appear in the error.
        std::string statement;
        // SQLite names no position for a missing column that is assigned to (INSERT, UPDATE SET):
        // its message then stands alone.
        bool has_offset = true;
    };
    // The listing statement up to ORDER BY. Each case appends the column and direction the store
    // chose.
    const std::string word_query_prefix =
        "SELECT id, word, meaning, topic, times_shown, last_shown, created_at\n"
        "FROM words\n"
        "WHERE topic = (SELECT topic FROM topics WHERE id = ?1)\n"
        "AND word LIKE '%' || ?2 || '%'\n"
        "ORDER BY ";
    // The two "add word" cases fail at different steps: with short_topics the topic insert fails
    // first, and with short_words the topic insert succeeds and the word insert fails.
    const Case cases[] = {
        {"add word, topic step", short_topics,
         [](Connection& c) { return outcome(db_add_word(c, "w", "m", "T")); },
         "table topics has no column named is_active",
         "INSERT OR IGNORE INTO topics (topic, is_active) VALUES (?1, 0)", false},
        {"add word, word step", short_words,
         [](Connection& c) { return outcome(db_add_word(c, "w", "m", "T")); },
         "table words has no column named meaning",
         "INSERT INTO words (word, meaning, topic) VALUES (?1, ?2, ?3)", false},
        {"list words", short_words,
         [](Connection& c) {
             // The field and direction are expected to reach the statement as "meaning DESC".
             return outcome(db_get_words(c, {1, "meaning", "DESC", "x"}));
         },
         "no such column: meaning", word_query_prefix + "meaning DESC"},
        {"list words by word", short_words,
         [](Connection& c) {
             // "up" is no known direction, so the statement is expected to read "word ASC". It
             // still fails, because the SELECT list names `meaning`.
             return outcome(db_get_words(c, {1, "word", "up", std::nullopt}));
         },
         "no such column: meaning", word_query_prefix + "word ASC"},
        {"update word", short_words,
         [](Connection& c) { return outcome(db_update_word(c, 1, "w", "m")); },
         "no such column: meaning", "UPDATE words SET word = ?1, meaning = ?2 WHERE id = ?3",
         false},
        {"mark shown", short_words, [](Connection& c) { return outcome(db_mark_word_shown(c, 1)); },
         "no such column: times_shown",
         "UPDATE words SET times_shown = times_shown + 1, last_shown = CURRENT_TIMESTAMP WHERE id "
         "= ?1"},
        {"pick", short_words, [](Connection& c) { return outcome(db_pick_random_word(c)); },
         "no such column: w.meaning",
         "SELECT w.id, w.word, w.meaning, w.topic, w.times_shown, w.last_shown, w.created_at\n"
         "FROM words w\n"
         "JOIN topics t ON w.topic = t.topic\n"
         "WHERE t.is_active = 1\n"
         "ORDER BY RANDOM()\n"
         "LIMIT 1"},
        {"topics", short_topics, [](Connection& c) { return outcome(db_get_topics(c)); },
         "no such column: is_active", "SELECT id, topic, is_active FROM topics ORDER BY topic"},
        {"toggle", short_topics, [](Connection& c) { return outcome(db_toggle_topic(c, "T")); },
         "no such column: is_active",
         "UPDATE topics SET is_active = NOT is_active WHERE topic = ?1"},
        {"settings", short_settings, [](Connection& c) { return outcome(db_get_settings(c)); },
         "no such column: interval_minutes",
         "SELECT id, interval_minutes, is_active FROM settings WHERE id = 1"},
        {"update settings", short_settings,
         [](Connection& c) { return outcome(db_update_settings(c, 5, true)); },
         "no such column: interval_minutes",
         "UPDATE settings SET interval_minutes = ?1, is_active = ?2 WHERE id = 1", false},
    };
    // open_database is used without db_init_schema, so the odd layout is left as it is when the
    // operation runs.
    for (const auto& test : cases) {
        TempFolder folder;
        const std::string path = folder.file("velmor.db");
        RawDb(path).exec(test.layout);
        auto opened = open_database(path);
        ASSERT_TRUE(opened.has_value());
        const std::string error = test.operation(*opened);
        // Assignment errors carry no statement or offset, so the whole text must equal the
        // message.
        if (!test.has_offset) {
            EXPECT_EQ(error, test.message) << test.name;
            continue;
        }
        // The expected error is the message, " in ", the full statement, " at offset ", then a
        // number.
        const std::string head = test.message + " in " + test.statement + " at offset ";
        // ASSERT, not EXPECT, because the offset parsing below depends on this prefix.
        ASSERT_EQ(error.substr(0, head.size()), head) << test.name;
        const std::string offset = error.substr(head.size());
        // The remainder must be digits only, so std::stoul below reads the whole of it.
        ASSERT_TRUE(std::regex_match(offset, std::regex("[0-9]+"))) << test.name << ": " << error;
        // SQLite points at the missing column's name in the statement.
        const std::string missing = test.message.substr(test.message.rfind(' ') + 1);
        // The offset must index the missing name in the statement. For the topics case, "SELECT
        // id, topic, " is 18 bytes long, so `is_active` starts at offset 18.
        EXPECT_EQ(test.statement.substr(std::stoul(offset), missing.size()), missing) << error;
    }
}

// db_add_word creates the topic and then the word. Whichever step fails, the topic "New" must not
// remain, no word may be added, and no transaction may stay open.
TEST(StoreErrors, AFailedAddLeavesNeitherTheNewTopicNorTheWord) {
    struct Case {
        const char* name;
        std::string schema;  // tables prepared by other software, or empty for ours
        int length_limit;    // the connection's longest text, or 0 to keep SQLite's
        std::string expected_error;
    };
    // 200 bytes, longer than the 100-byte limit of the third case.
    const std::string long_word(200, 'w');
    // An empty expected_error accepts any error text. Only the length case fixes the exact text.
    const std::vector<Case> cases = {
        {"topic step fails", short_topics, 0, ""},
        {"word step fails", short_words, 0, ""},
        {"word too long for the connection", "", 100, "string or blob too big"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const std::string path = folder.file("velmor.db");
        // Foreign layouts are written raw before opening. The empty case gets the store's own
        // schema below.
        if (!test.schema.empty()) RawDb(path).exec(test.schema);
        auto opened = open_database(path);
        ASSERT_TRUE(opened.has_value());
        // open_database alone does not make the tables here, so our schema is run explicitly for
        // the length case.
        if (test.schema.empty()) {
            ASSERT_TRUE(db_init_schema(*opened).has_value());
        }
        // All rows of topics, then all rows of words, read through a fresh raw connection, so the
        // connection under test is not used.
        auto contents = [&] {
            RawDb raw(path);
            auto all = raw.rows("SELECT * FROM topics");
            for (auto& line : raw.rows("SELECT * FROM words")) all.push_back(std::move(line));
            return all;
        };
        // Taken before the length limit is set. The limit applies to `opened` only, not to the raw
        // connection.
        const auto before = contents();
        if (test.length_limit > 0) {
            // Lowers this connection's longest allowed text to 100 bytes, so binding the 200-byte
            // word fails with SQLite's "string or blob too big".
            sqlite3_limit(opened->get(), SQLITE_LIMIT_LENGTH, test.length_limit);
        }

        // "New" is absent from every layout, so the add must insert the topic first. In the
        // word-step and length cases that insert succeeds, and the later failure must undo it.
        const std::string error = outcome(db_add_word(*opened, long_word, "m", "New"));
        EXPECT_NE(error, "ok");
        if (!test.expected_error.empty()) {
            EXPECT_EQ(error, test.expected_error);
        }
        // Equality with the snapshot proves the topic insert was rolled back along with the failed
        // word.
        EXPECT_EQ(contents(), before);
        // The connection is usable afterwards: no transaction is left open.
        EXPECT_NE(sqlite3_get_autocommit(opened->get()), 0);
    }
}

// An existing settings table lacks interval_minutes, so the schema batch stops with an error. The
// words and topics tables must still exist afterwards.
TEST(StoreErrors, AFailingSchemaBatchKeepsTheStatementsBeforeIt) {
    TempFolder folder;
    const std::string path = folder.file("velmor.db");
    RawDb(path).exec("CREATE TABLE settings (id INTEGER PRIMARY KEY, is_active BOOLEAN);");
    auto opened = open_database(path);
    ASSERT_TRUE(opened.has_value());
    // The "no column named" form is SQLite's message for an insert into a missing column.
    EXPECT_EQ(outcome(db_init_schema(*opened)),
              "table settings has no column named interval_minutes");
    // All three tables exist, so the statements of the batch that ran before the failing one were
    // kept.
    EXPECT_EQ(RawDb(path).rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                               "LIKE 'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"settings", "topics", "words"}));
}

}  // namespace
