// The tree reader: the pull reader's steps in one loop over a stack of open containers, so that the
// depth of a text costs heap, not stack, as in nlohmann's own parser.
#include "common/json/tree_reading.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "common/json/arguments.hpp"
#include "common/json/number.hpp"
#include "common/json/reader.hpp"

namespace velmor::json {
namespace {

using nlohmann::json;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// An integer of the given type when the whole text is one that fits it.
template <typename Integer>
std::optional<json> integer_value(std::string_view text) {
    Integer value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return json(value);
}

// A number as nlohmann's lexer types it: an integer that fits as unsigned (or, with a minus, as
// signed), anything else as a double.
std::optional<json> number_value(std::string_view text) {
    if (text.find_first_of(".eE") == std::string_view::npos) {
        auto integer = text.starts_with('-') ? integer_value<std::int64_t>(text)
                                             : integer_value<std::uint64_t>(text);
        if (integer) return integer;
    }
    const auto real = json_number_as_double(text);
    if (!real) return std::nullopt;
    return json(*real);
}

// The value that starts at the reader into `slot`: a scalar whole, or an empty container that
// is pushed onto `open` for its items to follow.
bool start_value(JsonReader& reader, json& slot, std::vector<json*>& open) {
    switch (reader.peek()) {
        case JsonKind::Null:
            slot = nullptr;
            return reader.read_null();
        case JsonKind::Bool: {
            bool flag = false;
            if (!reader.read_bool(flag)) return false;
            slot = flag;
            return true;
        }
        case JsonKind::Number: {
            std::string text;
            if (!reader.read_number(text)) return false;
            auto number = number_value(text);
            if (!number) return false;
            slot = std::move(*number);
            return true;
        }
        case JsonKind::String: {
            std::string text;
            if (!reader.read_string(text)) return false;
            slot = std::move(text);
            return true;
        }
        case JsonKind::Array:
            if (!reader.begin_array()) return false;
            slot = json::array();
            open.push_back(&slot);
            return true;
        case JsonKind::Object:
            if (!reader.begin_object()) return false;
            slot = json::object();
            open.push_back(&slot);
            return true;
        case JsonKind::Invalid:
            break;
    }
    return false;
}

// The slot of the next item of the innermost open container, closing every container that ends
// first; null once the outermost one is closed, or with the reader failed.
json* next_slot(JsonReader& reader, std::vector<json*>& open, std::string& key) {
    while (!open.empty()) {
        json& container = *open.back();
        const JsonReader::Step step =
            container.is_object() ? reader.next_member(key) : reader.next_element();
        if (step == JsonReader::Step::Fail) return nullptr;
        if (step == JsonReader::Step::Done) {
            open.pop_back();
            continue;
        }
        if (container.is_array()) {
            container.push_back(nullptr);
            return &container.back();
        }
        json& member = container[key];
        // A repeated key: the later value replaces the earlier one, which may be a secret.
        wipe_strings(member);
        return &member;
    }
    return nullptr;
}

// A container's slot stays where it is while it is open: only the innermost container grows.
bool read_tree(JsonReader& reader, json& root) {
    std::vector<json*> open;
    std::string key;
    json* slot = &root;
    do {
        if (!start_value(reader, *slot, open)) return false;
        slot = next_slot(reader, open, key);
    } while (slot != nullptr);
    return !reader.failed() && reader.at_end();
}

}  // namespace

std::optional<json> read_json_tree(std::string_view text) {
    // nlohmann's lexer takes a NUL byte where a token would start for the end of the text; one
    // inside a string or a literal is an error either way, and so is the string or literal that
    // cutting the text there leaves unfinished.
    text = text.substr(0, text.find('\0'));
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    JsonReader reader(text, SIZE_MAX);
    json tree;
    if (read_tree(reader, tree)) return tree;
    wipe_strings(tree);
    return std::nullopt;
}

}  // namespace velmor::json
