// The eight store command bodies: lock the shared connection, run one store operation, answer its
// result unchanged.
#include "commands/store_commands.hpp"

#include <type_traits>

#include "db/store.hpp"
#include "db/word_list_json.hpp"

namespace velmor::commands {
namespace {

// Runs `operation` on the connection while holding its lock; a poisoned lock runs nothing.
template <typename Operation>
std::invoke_result_t<Operation, db::Connection&> with_connection(DbState& state,
                                                                 Operation&& operation) {
    auto lock = state.lock();
    if (!lock) return std::unexpected(lock.error());
    return operation(**lock);
}

}  // namespace

std::expected<void, std::string> add_word(DbState& state, const std::string& word,
                                          const std::string& meaning, const std::string& topic) {
    return with_connection(
        state, [&](db::Connection& db) { return db::db_add_word(db, word, meaning, topic); });
}

std::expected<json::JsonText, std::string> get_words(DbState& state,
                                                     const db::GetWordsParams& params) {
    return with_connection(state,
                           [&](db::Connection& db) -> std::expected<json::JsonText, std::string> {
                               auto written = db::db_get_words_json(db, params);
                               if (!written) return std::unexpected(std::move(written).error());
                               return json::JsonText{std::move(*written)};
                           });
}

std::expected<void, std::string> update_word(DbState& state, std::int64_t id,
                                             const std::string& word, const std::string& meaning) {
    return with_connection(
        state, [&](db::Connection& db) { return db::db_update_word(db, id, word, meaning); });
}

std::expected<void, std::string> delete_word(DbState& state, std::int64_t id) {
    return with_connection(state, [&](db::Connection& db) { return db::db_delete_word(db, id); });
}

std::expected<std::vector<db::Topic>, std::string> get_topics(DbState& state) {
    return with_connection(state, [](db::Connection& db) { return db::db_get_topics(db); });
}

std::expected<bool, std::string> toggle_topic(DbState& state, const std::string& topic) {
    return with_connection(state,
                           [&](db::Connection& db) { return db::db_toggle_topic(db, topic); });
}

std::expected<db::Settings, std::string> get_settings(DbState& state) {
    return with_connection(state, [](db::Connection& db) { return db::db_get_settings(db); });
}

std::expected<void, std::string> update_settings(DbState& state,
                                                 const common::WakeSender& scheduler,
                                                 std::int64_t interval_minutes, bool is_active) {
    return with_connection(state, [&](db::Connection& db) {
        auto written = db::db_update_settings(db, interval_minutes, is_active);
        // Sent before the lock is released, so the woken reminder thread reads the new row.
        // A failed send means the reminder thread has ended; there is nobody left to tell.
        if (written) static_cast<void>(scheduler.wake());
        return written;
    });
}

}  // namespace velmor::commands
