// Turning the current row of a statement into a store record, column by column with strict reads.
#pragma once

#include <expected>
#include <string>

#include "db/records.hpp"
#include "db/statement.hpp"

namespace velmor::db {

// Columns id, word, meaning, topic, times_shown, last_shown, created_at.
std::expected<Word, std::string> word_from_row(const Statement& row);
// Columns id, topic, is_active.
std::expected<Topic, std::string> topic_from_row(const Statement& row);
// Columns id, interval_minutes, is_active.
std::expected<Settings, std::string> settings_from_row(const Statement& row);

}  // namespace velmor::db
