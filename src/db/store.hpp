// One operation per statement of the vocabulary store. Each takes the open connection (the caller
// holds the lock of the shared state for the whole operation) and returns its result or the
// database layer's error text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/records.hpp"

namespace velmor::db {

std::expected<void, std::string> db_init_schema(Connection& db);
std::expected<void, std::string> db_add_word(Connection& db, const std::string& word,
                                             const std::string& meaning, const std::string& topic);
std::expected<std::vector<Word>, std::string> db_get_words(Connection& db,
                                                           const GetWordsParams& params);
std::expected<void, std::string> db_update_word(Connection& db, std::int64_t id,
                                                const std::string& word,
                                                const std::string& meaning);
std::expected<void, std::string> db_delete_word(Connection& db, std::int64_t id);
std::expected<std::vector<Topic>, std::string> db_get_topics(Connection& db);
std::expected<bool, std::string> db_toggle_topic(Connection& db, const std::string& topic);
std::expected<Settings, std::string> db_get_settings(Connection& db);
std::expected<void, std::string> db_update_settings(Connection& db, std::int64_t interval_minutes,
                                                    bool is_active);
std::expected<std::optional<Word>, std::string> db_pick_random_word(Connection& db);
std::expected<void, std::string> db_mark_word_shown(Connection& db, std::int64_t id);

}  // namespace velmor::db
