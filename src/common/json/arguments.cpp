// Argument readers: strict kinds and one wording for every mismatch.
#include "common/json/arguments.hpp"

#include <limits>
#include <vector>

#include "common/secret_string.hpp"

namespace velmor::json {

using nlohmann::json;

// Switches on the stored kind, so signed and unsigned integers are both named "integer", and a
// discarded value leaves the switch and is named "no value".
std::string describe_json_value(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        // With error_handler_t::replace, invalid UTF-8 bytes in the text are replaced by U+FFFD
        // instead of making the dump throw.
        case json::value_t::string:
            // The dump quotes and escapes the text, so the description stays on one readable line.
            return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::array:
            return "array";
        case json::value_t::object:
            return "object";
        case json::value_t::binary:
            return "binary data";
        case json::value_t::discarded:
            break;
    }
    return "no value";
}

// For example, found 5 and expected "a string" give "invalid type: integer `5`, expected a
// string".
std::string invalid_type_text(const json& found, std::string_view expected) {
    return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::expected<std::string, std::string> read_text(const json& value) {
    // get_ptr gives null for every kind but a string, so numbers and booleans are refused, not
    // converted.
    if (const auto* text = value.get_ptr<const json::string_t*>()) return *text;
    return std::unexpected(invalid_type_text(value, "a string"));
}

std::expected<std::int64_t, std::string> read_integer(const json& value) {
    constexpr std::string_view expected = "i64";
    // The reader stores every non-negative integer as unsigned, and get_ptr would hand out the
    // same bits as signed for it: the stored type decides, and only unsigned values above the
    // signed range are out of range.
    if (value.type() == json::value_t::number_unsigned) {
        // For example, 5 is returned as 5, and 9223372036854775808 gives "invalid value: integer
        // `9223372036854775808`, expected i64".
        const auto unsigned_value = value.get<json::number_unsigned_t>();
        if (unsigned_value <=
            static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(unsigned_value);
        }
        return std::unexpected("invalid value: integer `" + value.dump() + "`, expected " +
                               std::string(expected));
    }
    // Negative integers are stored as number_integer and already fit.
    if (value.type() == json::value_t::number_integer) {
        return value.get<json::number_integer_t>();
    }
    // A float such as 5.0 is refused here, even when it has no fraction.
    return std::unexpected(invalid_type_text(value, expected));
}

std::expected<bool, std::string> read_boolean(const json& value) {
    // Only a stored boolean passes; 1 and "true" are refused.
    if (const auto* flag = value.get_ptr<const json::boolean_t*>()) return *flag;
    return std::unexpected(invalid_type_text(value, "a boolean"));
}

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view detail) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(detail);
    return text;
}

// The detail repeats the command and the key, for example "invalid args `k` for command `c`:
// command c expected a value for key k but the IPC call used a bytes payload".
std::string bytes_payload_text(std::string_view command, std::string_view key) {
    std::string detail = "command ";
    detail.append(command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return invalid_args_text(command, key, detail);
}

std::expected<const json*, std::string> argument_member(std::string_view command, const json& args,
                                                        std::string_view key) {
    // Args that are not an object, such as null or an array, get the same refusal as an absent
    // key.
    if (args.is_object()) {
        if (auto member = args.find(key); member != args.end()) return &*member;
    }
    std::string detail = "command ";
    detail.append(command).append(" missing required key ").append(key);
    return std::unexpected(invalid_args_text(command, key, detail));
}

// A loop over the containers still to visit rather than a recursion: a page may send any depth.
void wipe_strings(nlohmann::json& args) {
    if (args.is_string()) {
        common::wipe_secret(args.get_ref<std::string&>());
        return;
    }
    // The pointers stay valid because wiping only empties strings and never adds or removes
    // elements.
    std::vector<nlohmann::json*> open;
    // A number, boolean or null root holds nothing to wipe.
    if (args.is_structured()) open.push_back(&args);
    while (!open.empty()) {
        nlohmann::json& container = *open.back();
        open.pop_back();
        // Iterating an object yields its values, not its keys, which is why keys are left alone.
        for (auto& item : container) {
            if (item.is_string()) {
                common::wipe_secret(item.get_ref<std::string&>());
            } else if (item.is_structured()) {
                open.push_back(&item);
            }
        }
    }
}

}  // namespace velmor::json
