// JSON text written directly into one string reserved at its exact size: a list of 100,000 words
// is one allocation, with no intermediate JSON tree.
#include "dispatch/answer_json.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "common/json_string.hpp"

namespace velmor::dispatch {

namespace {

using common::skip_plain_json;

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

constexpr std::string_view word_keys[] = {
    "{\"id\":",          ",\"word\":",       ",\"meaning\":",    ",\"topic\":",
    ",\"times_shown\":", ",\"last_shown\":", ",\"created_at\":", "}"};

std::size_t word_size(const db::Word& word) {
    std::size_t size = 0;
    for (auto key : word_keys) size += key.size();
    return size + integer_size(word.id) + json_string_size(word.word) +
           json_string_size(word.meaning) + json_string_size(word.topic) +
           integer_size(word.times_shown) +
           (word.last_shown ? json_string_size(*word.last_shown) : null_json.size()) +
           json_string_size(word.created_at);
}

void append_word(std::string& out, const db::Word& word) {
    out.append(word_keys[0]);
    append_integer(out, word.id);
    out.append(word_keys[1]);
    append_json_string(out, word.word);
    out.append(word_keys[2]);
    append_json_string(out, word.meaning);
    out.append(word_keys[3]);
    append_json_string(out, word.topic);
    out.append(word_keys[4]);
    append_integer(out, word.times_shown);
    out.append(word_keys[5]);
    if (word.last_shown) {
        append_json_string(out, *word.last_shown);
    } else {
        out.append(null_json);
    }
    out.append(word_keys[6]);
    append_json_string(out, word.created_at);
    out.append(word_keys[7]);
}

std::size_t topic_size(const db::Topic& topic) {
    return std::string_view("{\"id\":,\"topic\":,\"is_active\":}").size() + integer_size(topic.id) +
           json_string_size(topic.topic) + (topic.is_active ? 4 : 5);
}

}  // namespace

std::size_t json_string_size(std::string_view text) {
    std::size_t size = 2;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t plain_end = skip_plain_json(text, i);
        size += plain_end - i;
        i = plain_end;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            size += 2;
            ++i;
        } else if (auto length = c < 0x20 ? 0 : common::utf8_char_length(text, i); length != 0) {
            size += length;
            i += length;
        } else {
            // A control character, or a byte outside valid UTF-8: both are written as \uXXXX.
            size += 6;
            ++i;
        }
    }
    return size;
}

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    // Bytes that need nothing are copied in runs, so plain text costs one append per run.
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        i = skip_plain_json(text, i);
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (auto length = common::utf8_char_length(text, i); length != 0) {
                i += length;
                continue;
            }
        }
        out.append(text.substr(run, i - run));
        if (c >= 0x80) {
            out.append("\\ufffd");
        } else {
            common::append_json_escape(out, c);
        }
        ++i;
        run = i;
    }
    out.append(text.substr(run));
    out.push_back('"');
}

std::string bool_json(bool value) {
    return value ? "true" : "false";
}

std::string word_json(const db::Word& word) {
    std::string out;
    out.reserve(word_size(word));
    append_word(out, word);
    return out;
}

std::string words_json(const std::vector<db::Word>& words) {
    std::size_t size = 2 + (words.empty() ? 0 : words.size() - 1);
    for (const auto& word : words) size += word_size(word);
    std::string out;
    out.reserve(size);
    out.push_back('[');
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0) out.push_back(',');
        append_word(out, words[i]);
    }
    out.push_back(']');
    return out;
}

std::string topics_json(const std::vector<db::Topic>& topics) {
    std::size_t size = 2 + (topics.empty() ? 0 : topics.size() - 1);
    for (const auto& topic : topics) size += topic_size(topic);
    std::string out;
    out.reserve(size);
    out.push_back('[');
    for (std::size_t i = 0; i < topics.size(); ++i) {
        if (i != 0) out.push_back(',');
        out.append("{\"id\":");
        append_integer(out, topics[i].id);
        out.append(",\"topic\":");
        append_json_string(out, topics[i].topic);
        out.append(",\"is_active\":");
        append_bool(out, topics[i].is_active);
        out.push_back('}');
    }
    out.push_back(']');
    return out;
}

std::string settings_json(const db::Settings& settings) {
    std::string out = "{\"id\":";
    append_integer(out, settings.id);
    out.append(",\"interval_minutes\":");
    append_integer(out, settings.interval_minutes);
    out.append(",\"is_active\":");
    append_bool(out, settings.is_active);
    out.push_back('}');
    return out;
}

std::string user_profile_json(const user::UserProfile& profile) {
    std::string out = "{\"id\":";
    append_json_string(out, profile.id);
    out.append(",\"email\":");
    append_json_string(out, profile.email);
    out.append(",\"role\":");
    append_json_string(out, profile.role);
    out.append(",\"isEmailVerified\":");
    append_bool(out, profile.is_email_verified);
    out.push_back('}');
    return out;
}

std::string app_configs_json(const api::AppConfigs& configs) {
    std::string out = "{\"latestVersion\":";
    append_json_string(out, configs.latest_version);
    out.append(",\"showNotification\":");
    append_bool(out, configs.show_notification);
    out.push_back('}');
    return out;
}

}  // namespace velmor::dispatch
