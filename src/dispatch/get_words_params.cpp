// The word-list query's parameters. A missing required member (looked for in the order topicId,
// sortField, sortDirection) is reported before any wrong type, whatever order the page used.
#include "dispatch/get_words_params.hpp"

#include <array>
#include <string>
#include <string_view>

#include "common/json/arguments.hpp"

namespace velmor::dispatch {

using json::invalid_type_text;
using json::read_integer;
using json::read_text;
using nlohmann::json;

namespace {

// Named both in the wrong-type error and in the too-short-array error.
constexpr std::string_view struct_name = "struct GetWordsParams";
// The slots are topicId, sortField, sortDirection and search, in that order; search is slot 3.
constexpr std::size_t field_count = 4;

// `search` may also be null, which lists every word just as an absent member does.
std::expected<std::optional<std::string>, std::string> read_search(const json& value) {
    // Null gives no search text, exactly as an absent member does.
    if (value.is_null()) return std::nullopt;
    // get_ptr yields null for any non-string, so a number, boolean, array or object falls through
    // to the type error.
    if (const auto* text = value.get_ptr<const json::string_t*>()) return *text;
    return std::unexpected(invalid_type_text(value, "a string or null"));
}

// Reads the four values in field order; `search` is null when absent.
std::expected<db::GetWordsParams, std::string> read_fields(
    const std::array<const json*, field_count>& fields) {
    // A default-constructed json is null, so an absent search (slot 3 null) is read as null and
    // gives nullopt.
    const json absent;
    db::GetWordsParams params;
    // Fields are checked in order and the first bad one is reported: with topicId "x" and
    // sortField 5, only topicId's error comes back.
    auto topic_id = read_integer(*fields[0]);
    if (!topic_id) return std::unexpected(topic_id.error());
    params.topic_id = *topic_id;
    auto sort_field = read_text(*fields[1]);
    if (!sort_field) return std::unexpected(sort_field.error());
    params.sort_field = std::move(*sort_field);
    auto sort_direction = read_text(*fields[2]);
    if (!sort_direction) return std::unexpected(sort_direction.error());
    params.sort_direction = std::move(*sort_direction);
    auto search = read_search(fields[3] != nullptr ? *fields[3] : absent);
    if (!search) return std::unexpected(search.error());
    params.search = std::move(*search);
    return params;
}

std::expected<db::GetWordsParams, std::string> from_object(const json& object) {
    constexpr std::array<std::string_view, 3> required = {"topicId", "sortField", "sortDirection"};
    // Value-initialised to null pointers; the search slot stays null when the member is absent.
    std::array<const json*, field_count> fields{};
    // All three required members are looked for before any type is checked, so {"topicId":"x"}
    // reports missing `sortField` rather than topicId's type.
    for (std::size_t i = 0; i < required.size(); ++i) {
        auto member = object.find(required[i]);
        if (member == object.end()) {
            return std::unexpected("missing field `" + std::string(required[i]) + "`");
        }
        fields[i] = &*member;
    }
    // Members other than the four are never looked at.
    if (auto search = object.find("search"); search != object.end()) fields[3] = &*search;
    return read_fields(fields);
}

std::expected<db::GetWordsParams, std::string> from_array(const json& array) {
    // A three-element array gives "invalid length 3, expected struct GetWordsParams with 4
    // elements"; five elements give "invalid length 5, expected fewer elements in array".
    if (array.size() != field_count) {
        std::string text = "invalid length " + std::to_string(array.size()) + ", expected ";
        if (array.size() < field_count) {
            text.append(struct_name).append(" with 4 elements");
        } else {
            text.append("fewer elements in array");
        }
        return std::unexpected(text);
    }
    // In the array form search is always present, so it must be text or null and cannot be left
    // out.
    return read_fields({&array[0], &array[1], &array[2], &array[3]});
}

}  // namespace

std::expected<db::GetWordsParams, std::string> extract_get_words_params(const json& value) {
    // A string, number, boolean or null is refused with a type error that names struct
    // GetWordsParams.
    if (value.is_object()) return from_object(value);
    if (value.is_array()) return from_array(value);
    return std::unexpected(invalid_type_text(value, struct_name));
}

}  // namespace velmor::dispatch
