// Reading the word-list query's parameters (argument `params` of `get_words`) from JSON.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "db/records.hpp"

namespace velmor::dispatch {

// Accepts an object with `topicId`, `sortField`, `sortDirection` and an optional `search` (text
// or null; other members are ignored), or an array of exactly these four values in that order.
// The error describes what was wrong, without the command's prefix.
std::expected<db::GetWordsParams, std::string> extract_get_words_params(
    const nlohmann::json& value);

}  // namespace velmor::dispatch
