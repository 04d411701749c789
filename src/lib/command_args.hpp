// Reading command arguments from the JSON a page sends: one reader per argument kind, and the
// refusal texts for arguments that are absent, sent as bytes or of the wrong kind.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "db/records.hpp"
#include "shell/command_call.hpp"

namespace velmor::lib {

// The kinds of argument a command can take.
enum class ArgKind { text, integer, boolean, get_words_params };

// One argument as read, holding the alternative that matches its ArgKind.
using ArgValue = std::variant<std::string, std::int64_t, bool, db::GetWordsParams>;

// What a JSON value is, as refusal texts name it: `null`, ``boolean `true` ``, ``integer `5` ``,
// ``floating point `5.5` ``, `string "5"`, `array`, `object`.
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: <what was found>, expected <expected>".
std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);

// The value readers of the kinds. Each error is the description of what was found and what was
// expected, without the command's prefix.
std::expected<std::string, std::string> read_text(const nlohmann::json& value);
std::expected<std::int64_t, std::string> read_integer(const nlohmann::json& value);
std::expected<bool, std::string> read_boolean(const nlohmann::json& value);

// "invalid args `<key>` for command `<command>`: <detail>".
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view detail);

// Reads the argument `key` of `kind` from a call's arguments. The error is the whole refusal
// text the page receives. Any thread.
std::expected<ArgValue, std::string> read_argument(std::string_view command,
                                                   const shell::CommandArgs& args,
                                                   std::string_view key, ArgKind kind);

}  // namespace velmor::lib
