// The records of the vocabulary store as the pages see them, each with the one list of its fields
// that reading rows and writing answers follow, and the word-list query's parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace velmor::db {

// One field of a record: its key in the answers and its member. A record's fields are listed in
// the order of its table's columns, which is also the order of the keys in its JSON object. A
// member is an integer, a text, a text that may be absent (NULL), or a flag stored as an integer.
template <typename Record, typename Member>
struct Field {
    std::string_view key;
    Member Record::*member;
};
template <typename Record, typename Member>
Field(std::string_view, Member Record::*) -> Field<Record, Member>;

// Calls `visit(field, index)` for each field in order while it gives true; true when every call
// did.
template <typename Fields, typename Visit>
constexpr bool each_field(const Fields& fields, Visit&& visit) {
    return std::apply(
        [&](const auto&... field) {
            std::size_t index = 0;
            return (visit(field, index++) && ...);
        },
        fields);
}

// One row of `words`.
struct Word {
    std::int64_t id = 0;
    std::string word;
    std::string meaning;
    std::string topic;
    std::int64_t times_shown = 0;
    std::optional<std::string> last_shown;
    std::string created_at;
};
inline constexpr std::tuple word_fields{
    Field{"id", &Word::id},
    Field{"word", &Word::word},
    Field{"meaning", &Word::meaning},
    Field{"topic", &Word::topic},
    Field{"times_shown", &Word::times_shown},
    Field{"last_shown", &Word::last_shown},
    Field{"created_at", &Word::created_at},
};

// One row of `topics`.
struct Topic {
    std::int64_t id = 0;
    std::string topic;
    bool is_active = false;
};
inline constexpr std::tuple topic_fields{
    Field{"id", &Topic::id},
    Field{"topic", &Topic::topic},
    Field{"is_active", &Topic::is_active},
};

// The single settings row.
struct Settings {
    std::int64_t id = 1;
    std::int64_t interval_minutes = 60;
    bool is_active = false;
};
inline constexpr std::tuple settings_fields{
    Field{"id", &Settings::id},
    Field{"interval_minutes", &Settings::interval_minutes},
    Field{"is_active", &Settings::is_active},
};

// Argument `params` of `get_words`.
struct GetWordsParams {
    std::int64_t topic_id = 0;
    std::string sort_field;
    std::string sort_direction;
    std::optional<std::string> search;
};

}  // namespace velmor::db
