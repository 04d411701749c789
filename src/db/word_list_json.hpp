// The word list of `get_words` written straight from the statement's rows as the answer's JSON
// text, with no records in between: the fast path for long lists.
#pragma once

#include <expected>
#include <string>

#include "db/connection.hpp"
#include "db/records.hpp"

namespace velmor::db {

// The same rows, order and error texts as db_get_words, as a JSON array of objects with the keys
// id, word, meaning, topic, times_shown, last_shown (null when not shown), created_at. The caller
// holds the connection's lock.
std::expected<std::string, std::string> db_get_words_json(Connection& db,
                                                          const GetWordsParams& params);

}  // namespace velmor::db
