// Writing command answers as JSON text: the store's records with their keys in record order,
// their strings always valid JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "common/json/text.hpp"
#include "db/records.hpp"
#include "user/user_state.hpp"

namespace velmor::dispatch {

inline constexpr std::string_view null_json = "null";

std::string bool_json(bool value);
// {"id":..,"word":..,"meaning":..,"topic":..,"times_shown":..,"last_shown":..|null,"created_at":..}
// The list written from records. get_words answers with the list written straight from the rows
// (db::db_get_words_json); this record path is the reference its tests and benchmark compare.
std::string word_json(const db::Word& word);
std::string words_json(const std::vector<db::Word>& words);
// {"id":..,"topic":..,"is_active":true|false}
std::string topics_json(const std::vector<db::Topic>& topics);
// {"id":..,"interval_minutes":..,"is_active":true|false}
std::string settings_json(const db::Settings& settings);
// {"id":..,"email":..,"role":..,"isEmailVerified":true|false}
std::string user_profile_json(const user::UserProfile& profile);
// {"latestVersion":..,"showNotification":true|false}
std::string app_configs_json(const api::AppConfigs& configs);

// The answer of each type a body can return on success, as the command table writes it. A body
// of a type without one does not compile; a new answer type gets its overload here, above the
// one for optional values.
inline std::string answer_json(bool value) {
    return bool_json(value);
}
inline std::string answer_json(const std::vector<db::Topic>& topics) {
    return topics_json(topics);
}
inline std::string answer_json(const db::Settings& settings) {
    return settings_json(settings);
}
inline std::string answer_json(const user::UserProfile& profile) {
    return user_profile_json(profile);
}
inline std::string answer_json(const api::AppConfigs& configs) {
    return app_configs_json(configs);
}
inline std::string answer_json(json::JsonText written) {
    return std::move(written.text);
}
// An absent value (no profile, no pending update) is null.
template <typename T>
std::string answer_json(const std::optional<T>& value) {
    if (!value) return std::string(null_json);
    return answer_json(*value);
}

}  // namespace velmor::dispatch
