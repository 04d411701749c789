// Reading answers: every payload record is a table of its listed keys, read through the strict
// pull reader so that a repeated key, a wrong type or trailing text is refused.
#include "api/answer_reading.hpp"

#include <array>
#include <functional>
#include <span>
#include <utility>

#include "api/http_transport.hpp"
#include "common/json/reader.hpp"
#include "common/secret_string.hpp"
#include "common/utf8.hpp"

namespace velmor::api {
namespace {

// One listed key of a record: `read` consumes its value into storage the caller owns, and `seen`
// starts false in each freshly built list so a second occurrence can be refused.
struct Field {
    std::string_view key;
    bool required;
    std::function<bool(json::JsonReader&)> read;
    bool seen = false;
};

// One JSON object into the listed fields: unknown keys skipped, a listed key twice refused, a
// required key that never came refused.
bool read_record(json::JsonReader& reader, std::span<Field> fields) {
    // Anything but an object, including an empty body, is refused here.
    if (!reader.begin_object()) return false;
    std::string key;
    for (;;) {
        const json::JsonReader::Step step = reader.next_member(key);
        if (step == json::JsonReader::Step::Fail) return false;
        if (step == json::JsonReader::Step::Done) break;
        // Linear search over the short list; every list here has distinct keys, so at most one
        // field matches.
        Field* field = nullptr;
        for (Field& candidate : fields) {
            if (candidate.key == key) field = &candidate;
        }
        // An unknown member is skipped, but its value must still be well-formed for the record to
        // be accepted.
        if (field == nullptr) {
            if (!reader.skip_value()) return false;
            continue;
        }
        // A repeated listed key is refused before its second value is read.
        if (field->seen) return false;
        field->seen = true;
        if (!field->read(reader)) return false;
    }
    // Required keys are checked only once the whole object has been read, so their order in the
    // text does not matter.
    for (const Field& field : fields) {
        if (field.required && !field.seen) return false;
    }
    return true;
}

// The lambda holds `out` by reference, so the destination must outlive the field list; each caller
// passes an output parameter or a local of `read_envelope`.
auto string_into(std::string& out) {
    return [&out](json::JsonReader& reader) { return reader.read_string(out); };
}
auto bool_into(bool& out) {
    return [&out](json::JsonReader& reader) { return reader.read_bool(out); };
}

bool read_sign_in_data(json::JsonReader& reader, SignInData& out) {
    std::array fields{Field{"accessToken", true, string_into(out.access_token)},
                      Field{"refreshToken", true, string_into(out.refresh_token)}};
    return read_record(reader, fields);
}

bool read_refresh_data(json::JsonReader& reader, std::string& access_token) {
    std::array fields{Field{"accessToken", true, string_into(access_token)}};
    return read_record(reader, fields);
}

// "isEmailVerified" is optional: when it is absent, `out.is_email_verified` keeps whatever value
// it held before the read.
bool read_me_user_data(json::JsonReader& reader, MeUserData& out) {
    std::array fields{
        Field{"id", true, [&out](json::JsonReader& r) { return r.read_value(out.id); }},
        Field{"email", true, string_into(out.email)},
        Field{"role", true, string_into(out.role)},
        Field{"isEmailVerified", false, bool_into(out.is_email_verified)},
    };
    return read_record(reader, fields);
}

// The profile record sits one level down, under "userData", and that member is required.
bool read_me_data(json::JsonReader& reader, MeUserData& out) {
    std::array fields{
        Field{"userData", true, [&out](json::JsonReader& r) { return read_me_user_data(r, out); }}};
    return read_record(reader, fields);
}

bool read_app_configs(json::JsonReader& reader, AppConfigs& out) {
    std::array fields{Field{"latestVersion", true, string_into(out.latest_version)},
                      Field{"showNotification", true, bool_into(out.show_notification)}};
    return read_record(reader, fields);
}

// The envelope {success, message?, data?} around a payload read by `read_payload`.
template <typename T, typename ReadPayload>
std::expected<T, ApiError> read_envelope(std::string_view body, ReadPayload read_payload) {
    json::JsonReader reader(body);
    bool success = false;
    std::optional<T> data;
    std::array fields{
        Field{"success", true, bool_into(success)},
        Field{"message", false,
              [](json::JsonReader& r) {
                  // "message" may be null or a string; on this path its text is checked for type
                  // and then dropped.
                  if (r.peek() == json::JsonKind::Null) return r.read_null();
                  std::string dropped;
                  return r.read_string(dropped);
              }},
        Field{"data", false,
              [&](json::JsonReader& r) {
                  // A null "data" counts as absent and ends in the missing-data failure below;
                  // `emplace` makes the payload before it is read, and a failed read fails the
                  // whole envelope.
                  if (r.peek() == json::JsonKind::Null) return r.read_null();
                  return read_payload(r, data.emplace());
              }},
    };
    // Any text after the closing brace is refused, as is a malformed record.
    if (!read_record(reader, fields) || !reader.at_end()) {
        return std::unexpected(Decode{std::string(decode_failure_text)});
    }
    if (!data) return std::unexpected(Decode{std::string(missing_data_text)});
    return std::move(*data);
}

// Chooses which text a non-2xx failure carries: the whole body, or the service's own "message"
// when the body has one.
enum class MessageRule { WholeText, ServiceReasonFirst };

// The status rules shared by all requests; `unauthorized` names the statuses that mean a refused
// token for this request.
template <typename T, typename ReadPayload>
std::expected<T, ApiError> read_answer(const HttpAnswer& answer,
                                       std::initializer_list<std::uint16_t> unauthorized,
                                       MessageRule rule, ReadPayload read_payload) {
    // A listed status wins before the success range is tested, so a 401 on the profile request is
    // Unauthorized whatever the body says.
    for (const std::uint16_t status : unauthorized) {
        if (answer.status == status) return std::unexpected(Unauthorized{});
    }
    // The subtraction is cast to 16 bits so that statuses below 200 wrap around: 199 gives 65535
    // and fails the test, 299 gives 99 and passes, 300 gives 100 and fails.
    if (static_cast<std::uint16_t>(answer.status - 200) < 100) {
        // A 2xx whose body could not be read becomes a decode failure carrying the transport's
        // reason.
        if (!answer.body) return std::unexpected(Decode{answer.body.error()});
        return read_envelope<T>(*answer.body, read_payload);
    }
    // A body that cannot be read leaves the message empty; the status still tells what happened.
    std::string text = answer.body ? common::replace_invalid_utf8(*answer.body) : std::string();
    // For example, a body {"message":"bad password"} becomes the text "bad password"; a body
    // without a string message keeps its whole UTF-8-repaired text.
    if (rule == MessageRule::ServiceReasonFirst) {
        if (auto reason = error_message_from_body(text)) text = std::move(*reason);
    }
    return std::unexpected(Server{answer.status, std::move(text)});
}

// A token is sent back in a header or a body later on; one that holds a control character could
// never be sent, so it is refused here, before anyone stores it and every later use fails.
std::optional<Decode> unsendable_token(std::string_view key, std::string_view token) {
    // A token that passes the header-value check is accepted.
    if (is_valid_header_value(token)) return std::nullopt;
    return Decode{std::string(key) + " holds a control character"};
}

}  // namespace

std::expected<SignInData, ApiError> read_sign_in_answer(const HttpAnswer& answer) {
    auto read =
        read_answer<SignInData>(answer, {}, MessageRule::ServiceReasonFirst, read_sign_in_data);
    // A status or decode failure is passed on unchanged.
    if (!read) return read;
    auto refused = unsendable_token("accessToken", read->access_token);
    if (!refused) refused = unsendable_token("refreshToken", read->refresh_token);
    if (!refused) return read;
    // Both tokens are wiped before the answer is dropped, including the one that passed the check.
    common::wipe_secret(read->access_token);
    common::wipe_secret(read->refresh_token);
    return std::unexpected(std::move(*refused));
}

std::expected<MeUserData, ApiError> read_me_answer(const HttpAnswer& answer) {
    return read_answer<MeUserData>(answer, {401, 404}, MessageRule::WholeText, read_me_data);
}

std::expected<std::string, ApiError> read_refresh_answer(const HttpAnswer& answer) {
    auto read = read_answer<std::string>(answer, {401}, MessageRule::WholeText, read_refresh_data);
    if (!read) return read;
    auto refused = unsendable_token("accessToken", *read);
    if (!refused) return read;
    common::wipe_secret(*read);
    return std::unexpected(std::move(*refused));
}

std::expected<AppConfigs, ApiError> read_app_configs_answer(const HttpAnswer& answer) {
    return read_answer<AppConfigs>(answer, {}, MessageRule::WholeText, read_app_configs);
}

std::optional<std::string> error_message_from_body(std::string_view text) {
    json::JsonReader reader(text);
    json::JsonValue value;
    // The body must be exactly one JSON value; trailing text gives none.
    if (!reader.read_value(value) || !reader.at_end()) return std::nullopt;
    const auto* members = std::get_if<json::JsonObject>(&value.value);
    if (members == nullptr) return std::nullopt;
    const json::JsonValue* last = nullptr;
    // Every member is visited, so the last "message" is the one kept.
    for (const auto& [key, member] : *members) {
        if (key == "message") last = &member;
    }
    if (last == nullptr) return std::nullopt;
    // If that last "message" is not a string, the result is none, even when an earlier "message"
    // was a string.
    if (const auto* message = std::get_if<std::string>(&last->value)) return *message;
    return std::nullopt;
}

// `error` is taken by value so its texts can be moved out; Server{500, "oops"} gives
// "SERVER_ERROR_500: oops".
std::string api_error_text(ApiError error) {
    struct Text {
        std::string operator()(Network&) const { return "NETWORK_ERROR"; }
        std::string operator()(Unauthorized&) const { return "UNAUTHORIZED"; }
        std::string operator()(Server& server) const {
            return "SERVER_ERROR_" + std::to_string(server.status) + ": " +
                   std::move(server.message);
        }
        std::string operator()(Decode& decode) const {
            return "DECODE_ERROR: " + std::move(decode.detail);
        }
    };
    return std::visit(Text{}, error);
}

}  // namespace velmor::api
