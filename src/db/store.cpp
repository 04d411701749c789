// The vocabulary store's operations: the schema batch and one statement per operation, each
// prepared for the call and finalised before it returns.
#include "db/store.hpp"

#include <sqlite3.h>

#include <string_view>
#include <type_traits>
#include <utility>

#include "db/rows.hpp"
#include "db/statement.hpp"
#include "db/word_query.hpp"

namespace velmor::db {
namespace {

// sqlite3_exec runs these statements in order and stops at the first failure. IF NOT EXISTS and
// INSERT OR IGNORE let the batch run on every start without changing existing data. The settings
// row with id 1 is the only row that select_settings and update_settings address.
constexpr const char* schema_batch =
    "CREATE TABLE IF NOT EXISTS words (\n"
    "id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "word TEXT NOT NULL,\n"
    "meaning TEXT NOT NULL,\n"
    "topic TEXT DEFAULT 'general',\n"
    "times_shown INTEGER DEFAULT 0,\n"
    "last_shown DATETIME,\n"
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "\n"
    "CREATE TABLE IF NOT EXISTS topics (\n"
    "id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "topic TEXT UNIQUE,\n"
    "is_active BOOLEAN DEFAULT 0\n"
    ");\n"
    "\n"
    "CREATE TABLE IF NOT EXISTS settings (\n"
    "id INTEGER PRIMARY KEY,\n"
    "interval_minutes INTEGER DEFAULT 60,\n"
    "is_active BOOLEAN DEFAULT 0\n"
    ");\n"
    "\n"
    "INSERT OR IGNORE INTO settings (id, interval_minutes, is_active) VALUES (1, 60, 0);";

// OR IGNORE relies on the UNIQUE topic column, so adding a word under an existing topic keeps that
// topic's is_active flag.
constexpr std::string_view insert_topic =
    "INSERT OR IGNORE INTO topics (topic, is_active) VALUES (?1, 0)";
constexpr std::string_view insert_word =
    "INSERT INTO words (word, meaning, topic) VALUES (?1, ?2, ?3)";
constexpr std::string_view update_word = "UPDATE words SET word = ?1, meaning = ?2 WHERE id = ?3";
constexpr std::string_view delete_word = "DELETE FROM words WHERE id = ?1";
constexpr std::string_view select_topics = "SELECT id, topic, is_active FROM topics ORDER BY topic";
// An unknown topic matches no row; db_toggle_topic reports that as false instead of as an error.
constexpr std::string_view toggle_topic =
    "UPDATE topics SET is_active = NOT is_active WHERE topic = ?1";
constexpr std::string_view select_settings =
    "SELECT id, interval_minutes, is_active FROM settings WHERE id = 1";
constexpr std::string_view update_settings =
    "UPDATE settings SET interval_minutes = ?1, is_active = ?2 WHERE id = 1";
// The join on the topic text means a word is picked only when its topic has an active row in
// topics. The seven columns match the word-list query in order, so word_from_row maps rows from
// both.
constexpr std::string_view pick_random_word =
    "SELECT w.id, w.word, w.meaning, w.topic, w.times_shown, w.last_shown, w.created_at\n"
    "FROM words w\n"
    "JOIN topics t ON w.topic = t.topic\n"
    "WHERE t.is_active = 1\n"
    "ORDER BY RANDOM()\n"
    "LIMIT 1";
constexpr std::string_view mark_word_shown =
    "UPDATE words SET times_shown = times_shown + 1, last_shown = CURRENT_TIMESTAMP WHERE id = ?1";

// Shared by db_get_settings and db_update_settings when the settings row with id 1 is missing.
constexpr const char* no_rows_text = "Query returned no rows";

// A bind failure returns before any step, and the unstepped statement is finalised on the way out.
std::expected<Statement, std::string> prepare_bound(Connection& db, std::string_view sql,
                                                    std::initializer_list<BindValue> values) {
    auto statement = Statement::prepare(db, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(values); !bound) return std::unexpected(bound.error());
    return statement;
}

// Prepare, bind, step to the end.
std::expected<void, std::string> execute(Connection& db, std::string_view sql,
                                         std::initializer_list<BindValue> values) {
    auto statement = prepare_bound(db, sql, values);
    if (!statement) return std::unexpected(statement.error());
    return statement->run_to_end();
}

// Prepare, bind, step once and map the first row; none when there is no row.
template <typename Map>
auto first_row(Connection& db, std::string_view sql, Map map) -> std::expected<
    std::optional<typename std::invoke_result_t<Map, const Statement&>::value_type>, std::string> {
    using Record = typename std::invoke_result_t<Map, const Statement&>::value_type;
    // No values are bound, so this helper suits only statements without parameters.
    auto statement = prepare_bound(db, sql, {});
    if (!statement) return std::unexpected(statement.error());
    auto has_row = statement->step();
    if (!has_row) return std::unexpected(has_row.error());
    // An empty result is not an error here: db_get_settings turns it into one, while
    // db_pick_random_word passes it on.
    if (!*has_row) return std::optional<Record>();
    // The mapped record must own its data, because the statement is finalised when this function
    // returns.
    auto record = map(*statement);
    if (!record) return std::unexpected(record.error());
    return std::optional<Record>(std::move(*record));
}

// Prepare, bind, map every row in order; the first row that fails drops all rows read so far.
template <typename Map>
auto all_rows(Connection& db, std::string_view sql, std::initializer_list<BindValue> values,
              Map map)
    -> std::expected<std::vector<typename std::invoke_result_t<Map, const Statement&>::value_type>,
                     std::string> {
    using Record = typename std::invoke_result_t<Map, const Statement&>::value_type;
    auto statement = prepare_bound(db, sql, values);
    if (!statement) return std::unexpected(statement.error());
    std::vector<Record> records;
    for (;;) {
        auto has_row = statement->step();
        if (!has_row) return std::unexpected(has_row.error());
        if (!*has_row) return records;
        auto record = map(*statement);
        // Records already read are discarded along with the vector.
        if (!record) return std::unexpected(record.error());
        records.push_back(std::move(*record));
    }
}

// An explicit transaction on the connection, rolled back unless it was committed. The caller
// holds the connection's lock for the transaction's whole life.
class Transaction {
  public:
    // A plain BEGIN is deferred in SQLite, so no database lock is taken until the first statement
    // inside runs.
    static std::expected<Transaction, std::string> begin(Connection& db) {
        if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return std::unexpected(std::string(sqlite3_errmsg(db.get())));
        }
        return Transaction(db.get());
    }
    // The moved-from object is emptied so that only the last owner can roll back; begin returns
    // the transaction by moving it into the expected.
    Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction() {
        // A failed statement may already have ended the transaction (for example on a full
        // disk); rolling back then is a harmless no-op.
        if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    // On failure (a busy or full database) the transaction is rolled back by the destructor.
    std::expected<void, std::string> commit() {
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return std::unexpected(std::string(sqlite3_errmsg(db_)));
        }
        // Clearing the handle disarms the destructor. A failed COMMIT keeps it, so the destructor
        // rolls back whatever is still open.
        db_ = nullptr;
        return {};
    }

  private:
    explicit Transaction(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

}  // namespace

// The batch runs outside a transaction, so statements before a failing one stay applied, and the
// returned message is the failing statement's.
std::expected<void, std::string> db_init_schema(Connection& db) {
    if (sqlite3_exec(db.get(), schema_batch, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::unexpected(std::string(sqlite3_errmsg(db.get())));
    }
    return {};
}

std::expected<void, std::string> db_add_word(Connection& db, const std::string& word,
                                             const std::string& meaning, const std::string& topic) {
    // Both inserts or neither: a failed add must not leave a new topic without its word.
    auto transaction = Transaction::begin(db);
    if (!transaction) return std::unexpected(transaction.error());
    // Each early return leaves the open transaction to the destructor, which undoes a topic
    // inserted just before.
    if (auto added = execute(db, insert_topic, {topic}); !added) return added;
    if (auto added = execute(db, insert_word, {word, meaning, topic}); !added) return added;
    // A commit failure is returned as it is, and the destructor then rolls back.
    return transaction->commit();
}

std::expected<std::vector<Word>, std::string> db_get_words(Connection& db,
                                                           const GetWordsParams& params) {
    // The trimmed text is bound as ?2 inside LIKE '%' || ?2 || '%', so an empty search matches
    // every word of the topic given by ?1.
    const std::string search = trimmed_search_text(params.search);
    return all_rows(db, word_query_text(params), {params.topic_id, search}, word_from_row);
}

std::expected<void, std::string> db_update_word(Connection& db, std::int64_t id,
                                                const std::string& word,
                                                const std::string& meaning) {
    // An id that matches no row changes nothing and still succeeds; the same holds for deleting
    // and marking as shown.
    return execute(db, update_word, {word, meaning, id});
}

std::expected<void, std::string> db_delete_word(Connection& db, std::int64_t id) {
    return execute(db, delete_word, {id});
}

std::expected<std::vector<Topic>, std::string> db_get_topics(Connection& db) {
    return all_rows(db, select_topics, {}, topic_from_row);
}

std::expected<bool, std::string> db_toggle_topic(Connection& db, const std::string& topic) {
    if (auto toggled = execute(db, toggle_topic, {topic}); !toggled) {
        return std::unexpected(toggled.error());
    }
    // sqlite3_changes64 counts the rows changed by the toggle just run on this connection; the
    // UNIQUE topic column allows at most one.
    return sqlite3_changes64(db.get()) != 0;
}

std::expected<Settings, std::string> db_get_settings(Connection& db) {
    auto settings = first_row(db, select_settings, settings_from_row);
    if (!settings) return std::unexpected(settings.error());
    const std::optional<Settings>& row = *settings;
    // A connection whose settings row is missing fails here with "Query returned no rows".
    if (!row) return std::unexpected(std::string(no_rows_text));
    return *row;
}

std::expected<void, std::string> db_update_settings(Connection& db, std::int64_t interval_minutes,
                                                    bool is_active) {
    // BindValue has no bool alternative, so the flag is stored as 1 or 0.
    if (auto updated =
            execute(db, update_settings, {interval_minutes, std::int64_t{is_active ? 1 : 0}});
        !updated) {
        return updated;
    }
    // Without the row the new settings would be lost while the caller is told they were saved.
    if (sqlite3_changes64(db.get()) == 0) return std::unexpected(std::string(no_rows_text));
    return {};
}

std::expected<std::optional<Word>, std::string> db_pick_random_word(Connection& db) {
    // The optional is empty when no active topic has any words.
    return first_row(db, pick_random_word, word_from_row);
}

std::expected<void, std::string> db_mark_word_shown(Connection& db, std::int64_t id) {
    return execute(db, mark_word_shown, {id});
}

}  // namespace velmor::db
