// The word-list query: its statement text from the chosen column and direction, and the search
// text it binds. Only fixed words ever enter the statement text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/records.hpp"

namespace velmor::db {

// The query ordered by `meaning` when sort_field is exactly "meaning", else by `word`, descending
// when sort_direction lower-cases to exactly "desc", else ascending.
std::string word_query_text(const GetWordsParams& params);

// True when the full Unicode lower-casing of `direction` is exactly "desc".
bool sorts_descending(std::string_view direction);

// `text` without leading and trailing Unicode White_Space; none gives the empty text.
std::string trimmed_search_text(const std::optional<std::string>& search);

}  // namespace velmor::db
