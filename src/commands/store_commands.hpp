// The bodies of the eight store commands: each locks the shared connection, runs one store
// operation and answers its result or error text unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "common/json/text.hpp"
#include "common/wake_channel.hpp"
#include "db/db_state.hpp"
#include "db/records.hpp"

namespace velmor::commands {

using db::DbState;

// Interface thread (any thread is safe: each body takes the lock for its whole work).
std::expected<void, std::string> add_word(DbState& state, const std::string& word,
                                          const std::string& meaning, const std::string& topic);
// The word list is written straight from the statement's rows as the answer's JSON text, with no
// records in between: a long list costs one pass.
std::expected<json::JsonText, std::string> get_words(DbState& state,
                                                     const db::GetWordsParams& params);
std::expected<void, std::string> update_word(DbState& state, std::int64_t id,
                                             const std::string& word, const std::string& meaning);
std::expected<void, std::string> delete_word(DbState& state, std::int64_t id);
std::expected<std::vector<db::Topic>, std::string> get_topics(DbState& state);
std::expected<bool, std::string> toggle_topic(DbState& state, const std::string& topic);
std::expected<db::Settings, std::string> get_settings(DbState& state);
// Writes the row, then wakes the reminder thread (through `scheduler`, the sending end of its
// wake-up channel) while still holding the lock.
std::expected<void, std::string> update_settings(DbState& state,
                                                 const common::WakeSender& scheduler,
                                                 std::int64_t interval_minutes, bool is_active);

}  // namespace velmor::commands
