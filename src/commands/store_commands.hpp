// The bodies of the eight store commands: each locks the shared connection, runs one store
// operation and answers its result or error text unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "common/guarded.hpp"
#include "db/connection.hpp"
#include "db/records.hpp"
#include "scheduler/wake_channel.hpp"

namespace velmor::commands {

// The one open connection behind a poisonable mutex; registered as std::shared_ptr<DbState>.
using DbState = common::Guarded<db::Connection>;

// Interface thread (any thread is safe: each body takes the lock for its whole work).
std::expected<void, std::string> add_word(DbState& state, const std::string& word,
                                          const std::string& meaning, const std::string& topic);
std::expected<std::vector<db::Word>, std::string> get_words(DbState& state,
                                                            const db::GetWordsParams& params);
std::expected<void, std::string> update_word(DbState& state, std::int64_t id,
                                             const std::string& word, const std::string& meaning);
std::expected<void, std::string> delete_word(DbState& state, std::int64_t id);
std::expected<std::vector<db::Topic>, std::string> get_topics(DbState& state);
std::expected<bool, std::string> toggle_topic(DbState& state, const std::string& topic);
std::expected<db::Settings, std::string> get_settings(DbState& state);
// Writes the row, then wakes the reminder thread while still holding the lock.
std::expected<void, std::string> update_settings(DbState& state,
                                                 const scheduler::SchedulerHandle& scheduler,
                                                 std::int64_t interval_minutes, bool is_active);

}  // namespace velmor::commands
