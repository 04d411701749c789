// JSON text written directly into one string reserved at its exact size: a list of 100,000 words
// is one allocation, with no intermediate JSON tree.
#include "dispatch/answer_json.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

#include "common/json/object_keys.hpp"
#include "common/json/string_writer.hpp"

namespace velmor::dispatch {

namespace {

// Every string of an answer is written so that the page always gets valid JSON.
void append_text(std::string& out, std::string_view text) {
    json::append_string(out, text, json::mended);
}

std::size_t text_size(std::string_view text) {
    return json::string_size(text, json::mended);
}

// The text of a 64-bit integer, in a small buffer of its own.
struct IntegerText {
    explicit IntegerText(std::int64_t value)
        : length(static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr -
                                          digits)) {}
    char digits[24];
    std::size_t length;
};

void append_integer(std::string& out, std::int64_t value) {
    const IntegerText text(value);
    out.append(text.digits, text.length);
}

std::size_t integer_size(std::int64_t value) {
    return IntegerText(value).length;
}

void append_bool(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}

// The value of one field and its size, by the member's type.
void append_field_value(std::string& out, std::int64_t value) {
    append_integer(out, value);
}
void append_field_value(std::string& out, const std::string& value) {
    append_text(out, value);
}
void append_field_value(std::string& out, const std::optional<std::string>& value) {
    if (value) {
        append_text(out, *value);
    } else {
        out.append(null_json);
    }
}
void append_field_value(std::string& out, bool value) {
    append_bool(out, value);
}

std::size_t field_value_size(std::int64_t value) {
    return integer_size(value);
}
std::size_t field_value_size(const std::string& value) {
    return text_size(value);
}
std::size_t field_value_size(const std::optional<std::string>& value) {
    return value ? text_size(*value) : null_json.size();
}
std::size_t field_value_size(bool value) {
    return value ? 4 : 5;
}

template <const auto& fields>
constexpr auto key_prefixes = json::key_prefixes(fields);

// A record as a JSON object with the keys of its field list, in list order.
template <const auto& fields, typename Record>
void append_record(std::string& out, const Record& record) {
    db::each_field(fields, [&](const auto& field, std::size_t index) {
        out.append(key_prefixes<fields>[index].view());
        append_field_value(out, record.*field.member);
        return true;
    });
    out.push_back('}');
}

template <const auto& fields, typename Record>
std::size_t record_size(const Record& record) {
    std::size_t size = 1;
    db::each_field(fields, [&](const auto& field, std::size_t index) {
        size += key_prefixes<fields>[index].size + field_value_size(record.*field.member);
        return true;
    });
    return size;
}

// One record, or a list of them, written into a string reserved at its exact size.
template <const auto& fields, typename Record>
std::string record_json(const Record& record) {
    std::string out;
    out.reserve(record_size<fields>(record));
    append_record<fields>(out, record);
    return out;
}

template <const auto& fields, typename Record>
std::string list_json(const std::vector<Record>& records) {
    std::size_t size = 2 + (records.empty() ? 0 : records.size() - 1);
    for (const auto& record : records) size += record_size<fields>(record);
    std::string out;
    out.reserve(size);
    out.push_back('[');
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i != 0) out.push_back(',');
        append_record<fields>(out, records[i]);
    }
    out.push_back(']');
    return out;
}

}  // namespace

std::string bool_json(bool value) {
    return value ? "true" : "false";
}

std::string word_json(const db::Word& word) {
    return record_json<db::word_fields>(word);
}

std::string words_json(const std::vector<db::Word>& words) {
    return list_json<db::word_fields>(words);
}

std::string topics_json(const std::vector<db::Topic>& topics) {
    return list_json<db::topic_fields>(topics);
}

std::string settings_json(const db::Settings& settings) {
    return record_json<db::settings_fields>(settings);
}

std::string user_profile_json(const user::UserProfile& profile) {
    std::string out = "{\"id\":";
    append_text(out, profile.id);
    out.append(",\"email\":");
    append_text(out, profile.email);
    out.append(",\"role\":");
    append_text(out, profile.role);
    out.append(",\"isEmailVerified\":");
    append_bool(out, profile.is_email_verified);
    out.push_back('}');
    return out;
}

std::string app_configs_json(const api::AppConfigs& configs) {
    std::string out = "{\"latestVersion\":";
    append_text(out, configs.latest_version);
    out.append(",\"showNotification\":");
    append_bool(out, configs.show_notification);
    out.push_back('}');
    return out;
}

}  // namespace velmor::dispatch
