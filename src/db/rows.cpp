// Row mapping for words, topics and the settings row; the first column that fails ends the row.
#include "db/rows.hpp"

namespace velmor::db {

std::expected<Word, std::string> word_from_row(const Statement& row) {
    Word word;
    auto id = row.read_int64(0);
    if (!id) return std::unexpected(id.error());
    word.id = *id;
    auto text = row.read_text(1);
    if (!text) return std::unexpected(text.error());
    word.word = std::move(*text);
    auto meaning = row.read_text(2);
    if (!meaning) return std::unexpected(meaning.error());
    word.meaning = std::move(*meaning);
    auto topic = row.read_text(3);
    if (!topic) return std::unexpected(topic.error());
    word.topic = std::move(*topic);
    auto times_shown = row.read_int64(4);
    if (!times_shown) return std::unexpected(times_shown.error());
    word.times_shown = *times_shown;
    auto last_shown = row.read_optional_text(5);
    if (!last_shown) return std::unexpected(last_shown.error());
    word.last_shown = std::move(*last_shown);
    auto created_at = row.read_text(6);
    if (!created_at) return std::unexpected(created_at.error());
    word.created_at = std::move(*created_at);
    return word;
}

std::expected<Topic, std::string> topic_from_row(const Statement& row) {
    auto id = row.read_int64(0);
    if (!id) return std::unexpected(id.error());
    auto name = row.read_text(1);
    if (!name) return std::unexpected(name.error());
    auto is_active = row.read_int64(2);
    if (!is_active) return std::unexpected(is_active.error());
    return Topic{*id, std::move(*name), *is_active != 0};
}

std::expected<Settings, std::string> settings_from_row(const Statement& row) {
    auto id = row.read_int64(0);
    if (!id) return std::unexpected(id.error());
    auto interval_minutes = row.read_int64(1);
    if (!interval_minutes) return std::unexpected(interval_minutes.error());
    auto is_active = row.read_int64(2);
    if (!is_active) return std::unexpected(is_active.error());
    return Settings{*id, *interval_minutes, *is_active != 0};
}

}  // namespace velmor::db
