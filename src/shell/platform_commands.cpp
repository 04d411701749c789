// The shell's platform commands as one table of name and body; arguments are read by key with
// the refusal texts of the program's own commands.
#include "shell/platform_commands.hpp"

#include <array>
#include <cstdint>

#include "common/json/arguments.hpp"
#include "shell/access_grants.hpp"
#include "shell/window_definition.hpp"

namespace velmor::shell {

namespace {

using Body = PlatformResult (*)(const PlatformServices&, std::string_view key,
                                const std::string& window_label, const nlohmann::json& args);

using json::argument_member;
using json::invalid_args_text;

// Reads `argument` as text. A missing member or a refusal from argument_member passes through
// unchanged. Any other JSON type is refused with the type it found, e.g. the number 3 gives
// "expected a string, found number".
std::expected<std::string, std::string> text_argument(std::string_view key,
                                                      const nlohmann::json& args,
                                                      std::string_view argument) {
    auto value = argument_member(key, args, argument);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) {
        return std::unexpected(invalid_args_text(
            key, argument, "expected a string, found " + std::string((*value)->type_name())));
    }
    return (*value)->get<std::string>();
}

std::expected<std::uint64_t, std::string> id_argument(std::string_view key,
                                                      const nlohmann::json& args,
                                                      std::string_view argument) {
    auto value = argument_member(key, args, argument);
    if (!value) return std::unexpected(value.error());
    const bool whole_and_not_negative =
        (*value)->is_number_unsigned() ||
        ((*value)->is_number_integer() && (*value)->get<std::int64_t>() >= 0);
    if (!whole_and_not_negative) {
        return std::unexpected(invalid_args_text(
            key, argument,
            "expected a non-negative integer, found " + std::string((*value)->type_name())));
    }
    // Every value that reaches this line fits in uint64, so this conversion keeps the number.
    return (*value)->get<std::uint64_t>();
}

// Subscribes the calling window to `event` with the page's handler id. The result is the
// subscription id from the event bus, which a later unlisten takes back as "eventId". Arguments
// are read in order, so a bad event is reported before a bad handler.
PlatformResult listen(const PlatformServices& services, std::string_view key,
                      const std::string& window_label, const nlohmann::json& args) {
    auto event = text_argument(key, args, "event");
    if (!event) return std::unexpected(event.error());
    auto handler = id_argument(key, args, "handler");
    if (!handler) return std::unexpected(handler.error());
    auto id = services.events->listen(window_label, *event, *handler);
    if (!id) return std::unexpected(id.error());
    return nlohmann::json(*id);
}

// Ends subscription `eventId` of `event` for the calling window. Once both arguments read, the
// result is always null.
PlatformResult unlisten(const PlatformServices& services, std::string_view key,
                        const std::string& window_label, const nlohmann::json& args) {
    auto event = text_argument(key, args, "event");
    if (!event) return std::unexpected(event.error());
    auto id = id_argument(key, args, "eventId");
    if (!id) return std::unexpected(id.error());
    services.events->unlisten(window_label, *event, *id);
    return nlohmann::json(nullptr);
}

PlatformResult get_all_windows(const PlatformServices& services, std::string_view,
                               const std::string&, const nlohmann::json&) {
    return nlohmann::json(services.backend->window_labels());
}

// Acts on the window named by "label", not on the calling window; the backend's refusal text is
// passed through as it is.
PlatformResult set_focus(const PlatformServices& services, std::string_view key, const std::string&,
                         const nlohmann::json& args) {
    auto label = text_argument(key, args, "label");
    if (!label) return std::unexpected(label.error());
    if (auto done = services.backend->focus_window(*label); !done)
        return std::unexpected(done.error());
    return nlohmann::json(nullptr);
}

// Like set_focus, this names its target by "label", which may be a window other than the caller.
PlatformResult close(const PlatformServices& services, std::string_view key, const std::string&,
                     const nlohmann::json& args) {
    auto label = text_argument(key, args, "label");
    if (!label) return std::unexpected(label.error());
    if (auto done = services.backend->close_window(*label); !done)
        return std::unexpected(done.error());
    return nlohmann::json(nullptr);
}

// Parse errors in "options" are wrapped as invalid-argument text for "options". The backend's
// refusal to create the window passes through unchanged.
PlatformResult create_webview_window(const PlatformServices& services, std::string_view key,
                                     const std::string&, const nlohmann::json& args) {
    auto options = argument_member(key, args, "options");
    if (!options) return std::unexpected(options.error());
    auto definition = window_definition_from_json(**options);
    if (!definition) return std::unexpected(invalid_args_text(key, "options", definition.error()));
    if (auto done = services.backend->create_window(*definition); !done) {
        return std::unexpected(done.error());
    }
    return nlohmann::json(nullptr);
}

PlatformResult open_url(const PlatformServices& services, std::string_view key, const std::string&,
                        const nlohmann::json& args) {
    auto url = text_argument(key, args, "url");
    if (!url) return std::unexpected(url.error());
    std::optional<std::string> with;
    // An absent or null "with" means the default handler; any other non-string value is refused.
    if (args.contains("with") && !args["with"].is_null()) {
        auto program = text_argument(key, args, "with");
        if (!program) return std::unexpected(program.error());
        with = *program;
    }
    // The scope is checked before anything opens.
    if (auto allowed = check_open_url_scope(*services.grants, *url); !allowed) {
        // When a program was named, the scope refusal says so, as "<refusal> with <program>".
        return std::unexpected(with ? allowed.error() + " with " + *with : allowed.error());
    }
    // A named program is refused only after the scope has allowed the address, so a disallowed
    // address always reports the scope first.
    if (with) {
        return std::unexpected("Opening an address with a named program is not supported: " +
                               *with);
    }
    if (auto opened = services.open_url(*url); !opened) return std::unexpected(opened.error());
    return nlohmann::json(nullptr);
}

PlatformResult app_name(const PlatformServices& services, std::string_view, const std::string&,
                        const nlohmann::json&) {
    return nlohmann::json(services.identity.name);
}

PlatformResult app_version(const PlatformServices& services, std::string_view, const std::string&,
                           const nlohmann::json&) {
    return nlohmann::json(services.identity.version);
}

PlatformResult app_identifier(const PlatformServices& services, std::string_view,
                              const std::string&, const nlohmann::json&) {
    return nlohmann::json(services.identity.identifier);
}

// One table row. A non-JSON payload carries no keyed arguments, so `first_argument` names the
// argument reported missing when one arrives.
struct Entry {
    std::string_view key;
    Body body;
    std::string_view first_argument;  // empty: the command takes none
};

// The count in the type must match the rows, so a new command adds a row and raises the count.
// Keys are matched exactly and the first matching row wins.
constexpr std::array<Entry, 10> commands{{
    {"plugin:event|listen", listen, "event"},
    {"plugin:event|unlisten", unlisten, "event"},
    {"plugin:window|get_all_windows", get_all_windows, ""},
    {"plugin:window|set_focus", set_focus, "label"},
    {"plugin:window|close", close, "label"},
    {"plugin:webview|create_webview_window", create_webview_window, "options"},
    {"plugin:opener|open_url", open_url, "url"},
    {"plugin:app|name", app_name, ""},
    {"plugin:app|version", app_version, ""},
    {"plugin:app|identifier", app_identifier, ""},
}};

}  // namespace

std::optional<PlatformResult> run_platform_command(const PlatformServices& services,
                                                   std::string_view key,
                                                   const std::string& window_label,
                                                   const CommandArgs& args) {
    for (const auto& entry : commands) {
        if (entry.key != key) continue;
        // A JSON payload goes straight to the body, which reads and checks its own arguments.
        if (const auto* json = std::get_if<nlohmann::json>(&args)) {
            return entry.body(services, key, window_label, *json);
        }
        // A non-JSON payload is refused for a command that takes arguments, naming its first one.
        // A command that takes none runs with an empty object, so e.g. plugin:app|name answers
        // whatever the payload.
        if (!entry.first_argument.empty()) {
            return std::unexpected(json::bytes_payload_text(key, entry.first_argument));
        }
        return entry.body(services, key, window_label, nlohmann::json::object());
    }
    // No row matched, so the result is none and the caller can treat the key as not the shell's.
    return std::nullopt;
}

}  // namespace velmor::shell
