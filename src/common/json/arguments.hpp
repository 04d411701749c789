// Reading named arguments out of the JSON object a page sends: the strict value readers and the
// refusal texts for an argument that is absent, sent as bytes or of the wrong kind.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velmor::json {

// What a JSON value is, as refusal texts name it: `null`, ``boolean `true` ``, ``integer `5` ``,
// ``floating point `5.5` ``, `string "5"`, `array`, `object`.
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: <what was found>, expected <expected>".
std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);

// The value readers: a string is never a number, 1 is never true. Each error is the description
// of what was found and what was expected, without the command's prefix.
std::expected<std::string, std::string> read_text(const nlohmann::json& value);
std::expected<std::int64_t, std::string> read_integer(const nlohmann::json& value);
std::expected<bool, std::string> read_boolean(const nlohmann::json& value);

// "invalid args `<key>` for command `<command>`: <detail>".
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view detail);

// The refusal for a call that sent bytes instead of JSON, naming the argument `key`.
std::string bytes_payload_text(std::string_view command, std::string_view key);

// The member `key` of `args`, or the missing-key refusal when `args` is no object or lacks it.
// The pointer stays valid while `args` lives.
std::expected<const nlohmann::json*, std::string> argument_member(std::string_view command,
                                                                  const nlohmann::json& args,
                                                                  std::string_view key);

// Overwrites with zeros and empties every string value inside `args`, nested ones included, so
// that a secret argument (a password) leaves no copy behind once the call has read it. Keys are
// names, never secrets, and stay.
void wipe_strings(nlohmann::json& args);

}  // namespace velmor::json
