// The records of the vocabulary store as the pages see them, and the word-list query's parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmor::db {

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

// One row of `topics`.
struct Topic {
    std::int64_t id = 0;
    std::string topic;
    bool is_active = false;
};

// The single settings row.
struct Settings {
    std::int64_t id = 1;
    std::int64_t interval_minutes = 60;
    bool is_active = false;
};

// Argument `params` of `get_words`.
struct GetWordsParams {
    std::int64_t topic_id = 0;
    std::string sort_field;
    std::string sort_direction;
    std::optional<std::string> search;
};

}  // namespace velmor::db
