// A JSON value kept exactly as the service wrote it: numbers as their text, object members in the
// order they came (duplicates included), so nothing is lost before it is turned into text.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace velmor::json {

struct JsonValue;
struct JsonMember;

struct JsonNull {
    bool operator==(const JsonNull&) const = default;
};
// The number's text as it stood in the body (already checked against the JSON grammar).
struct JsonNumber {
    std::string text;
    bool operator==(const JsonNumber&) const = default;
};
using JsonArray = std::vector<JsonValue>;
// The members in the order they came; a vector may hold a type still being defined, a pair may not.
using JsonObject = std::vector<JsonMember>;

struct JsonValue {
    std::variant<JsonNull, bool, JsonNumber, std::string, JsonArray, JsonObject> value;
    bool operator==(const JsonValue&) const = default;
};

struct JsonMember {
    std::string key;
    JsonValue value;
    bool operator==(const JsonMember&) const = default;
};

}  // namespace velmor::json
