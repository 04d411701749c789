// The argument kinds a command body can take, each tied to the value type the body receives, and
// reading one argument of a call by its key with the refusal texts the page receives.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "common/json/arguments.hpp"
#include "common/secret_string.hpp"
#include "db/records.hpp"
#include "dispatch/get_words_params.hpp"
#include "shell/command_call.hpp"

namespace velmor::dispatch {

// The kinds of argument a command can take, as the command table lists them.
enum class ArgKind { text, integer, boolean, get_words_params };

// The name of a kind as the command table's JSON listing writes it.
constexpr std::string_view arg_kind_name(ArgKind kind) {
    switch (kind) {
        case ArgKind::text:
            return "text";
        case ArgKind::integer:
            return "integer";
        case ArgKind::boolean:
            return "boolean";
        case ArgKind::get_words_params:
            return "get_words_params";
    }
    return "unknown";
}

// The kind behind a body's parameter type: `kind` names it, `read` reads a JSON value as it (the
// error describes what was found, without the command's prefix). A body parameter of a type
// without a specialisation does not compile.
template <typename T>
struct ArgumentKind;

template <>
struct ArgumentKind<std::string> {
    static constexpr ArgKind kind = ArgKind::text;
    static std::expected<std::string, std::string> read(const nlohmann::json& value) {
        return json::read_text(value);
    }
};

// A text that is a secret (a password): read like any text, wiped when the call is done.
template <>
struct ArgumentKind<common::SecretString> {
    static constexpr ArgKind kind = ArgKind::text;
    static std::expected<common::SecretString, std::string> read(const nlohmann::json& value) {
        auto text = json::read_text(value);
        if (!text) return std::unexpected(std::move(text).error());
        common::SecretString secret(*text);
        common::wipe_secret(*text);
        return secret;
    }
};

template <>
struct ArgumentKind<std::int64_t> {
    static constexpr ArgKind kind = ArgKind::integer;
    static std::expected<std::int64_t, std::string> read(const nlohmann::json& value) {
        return json::read_integer(value);
    }
};

template <>
struct ArgumentKind<bool> {
    static constexpr ArgKind kind = ArgKind::boolean;
    static std::expected<bool, std::string> read(const nlohmann::json& value) {
        return json::read_boolean(value);
    }
};

template <>
struct ArgumentKind<db::GetWordsParams> {
    static constexpr ArgKind kind = ArgKind::get_words_params;
    static std::expected<db::GetWordsParams, std::string> read(const nlohmann::json& value) {
        return extract_get_words_params(value);
    }
};

template <typename T>
concept ArgumentValue = requires {
    ArgumentKind<T>::kind;
};

// Reads the argument `key` of a call's arguments as a T. The error is the whole refusal text the
// page receives. Any thread.
template <ArgumentValue T>
std::expected<T, std::string> read_argument(std::string_view command,
                                            const shell::CommandArgs& args, std::string_view key) {
    const auto* object = std::get_if<nlohmann::json>(&args);
    if (object == nullptr) return std::unexpected(json::bytes_payload_text(command, key));
    auto member = json::argument_member(command, *object, key);
    if (!member) return std::unexpected(member.error());
    auto value = ArgumentKind<T>::read(**member);
    if (!value) return std::unexpected(json::invalid_args_text(command, key, value.error()));
    return value;
}

}  // namespace velmor::dispatch
