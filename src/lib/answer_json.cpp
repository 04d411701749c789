// JSON text written directly into one string reserved at its exact size: a list of 100,000 words
// is one allocation, with no intermediate JSON tree.
#include "lib/answer_json.hpp"

#include <charconv>
#include <cstdint>

#include "common/json/string_writer.hpp"

namespace velmor::lib {

namespace {

// Every string of an answer is written so that the page always gets valid JSON.
void append_text(std::string& out, std::string_view text) {
    json::append_string(out, text, json::mended);
}

std::size_t text_size(std::string_view text) {
    // Counts with the same json::mended mode that append_text writes with, so the reserved size
    // equals the bytes appended; if the two disagreed, the string would only grow again, and the
    // text would not change.
    return json::string_size(text, json::mended);
}

// The text of a 64-bit integer, in a small buffer of its own.
struct IntegerText {
    // std::to_chars writes no terminator, so the length is the end pointer minus the buffer start;
    // -42 gives length 3. The longest int64 text, with its sign, is 20 characters, so 24 always
    // fits.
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

// Formats the number once just to measure it, so the count matches append_integer exactly: 1234
// gives 4.
std::size_t integer_size(std::int64_t value) {
    return IntegerText(value).length;
}

void append_bool(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}

// The fixed framing of one word object, used in index order by append_word and summed by
// word_size; together the eight pieces are 78 bytes per word.
constexpr std::string_view word_keys[] = {
    "{\"id\":",          ",\"word\":",       ",\"meaning\":",    ",\"topic\":",
    ",\"times_shown\":", ",\"last_shown\":", ",\"created_at\":", "}"};

std::size_t word_size(const db::Word& word) {
    std::size_t size = 0;
    for (auto key : word_keys) size += key.size();
    // An absent last_shown is counted as null_json, matching the else branch of append_word.
    return size + integer_size(word.id) + text_size(word.word) + text_size(word.meaning) +
           text_size(word.topic) + integer_size(word.times_shown) +
           (word.last_shown ? text_size(*word.last_shown) : null_json.size()) +
           text_size(word.created_at);
}

// Appends the same pieces in the same order that word_size counts; adding a field means changing
// word_keys, this function and word_size together.
void append_word(std::string& out, const db::Word& word) {
    out.append(word_keys[0]);
    append_integer(out, word.id);
    out.append(word_keys[1]);
    append_text(out, word.word);
    out.append(word_keys[2]);
    append_text(out, word.meaning);
    out.append(word_keys[3]);
    append_text(out, word.topic);
    out.append(word_keys[4]);
    append_integer(out, word.times_shown);
    out.append(word_keys[5]);
    if (word.last_shown) {
        append_text(out, *word.last_shown);
    } else {
        out.append(null_json);
    }
    out.append(word_keys[6]);
    append_text(out, word.created_at);
    out.append(word_keys[7]);
}

std::size_t topic_size(const db::Topic& topic) {
    // The literal is exactly the fixed pieces that topics_json appends (6 + 9 + 13 + 1 = 29
    // bytes); 4 and 5 are the lengths of true and false.
    return std::string_view("{\"id\":,\"topic\":,\"is_active\":}").size() + integer_size(topic.id) +
           text_size(topic.topic) + (topic.is_active ? 4 : 5);
}

}  // namespace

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
    // Two brackets plus one comma between each pair of words: 3 words add 2 + 2 bytes of framing,
    // and an empty list reserves only the 2 bytes of "[]".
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

// The pieces appended in the loop below must stay in step with the literal in topic_size, or the
// reservation is off.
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
        append_text(out, topics[i].topic);
        out.append(",\"is_active\":");
        append_bool(out, topics[i].is_active);
        out.push_back('}');
    }
    out.push_back(']');
    return out;
}

// The size is not reserved in advance; the few fixed fields fit in ordinary string growth.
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
    // The profile id is written as a JSON string, not as a number like the other ids.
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

}  // namespace velmor::lib
