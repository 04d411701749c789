// Reading a window definition sent by a page: known camelCase keys, each checked for its type.
#include "shell/window_definition.hpp"

#include <array>
#include <cmath>
#include <variant>

namespace velmor::shell {

namespace {

using Member = std::variant<std::string WindowDefinition::*, bool WindowDefinition::*,
                            double WindowDefinition::*, std::optional<bool> WindowDefinition::*>;

// One known key and the member it fills. The variant's alternative picks the type check that read
// applies.
struct Property {
    const char* key;
    Member member;
};

// Keys are read in this order, so when several are wrong the first one here is reported. Keys not
// in the table are ignored, and absent ones leave the member's default. The count must match the
// rows.
constexpr std::array<Property, 26> properties{{
    {"label", &WindowDefinition::label},
    {"create", &WindowDefinition::create},
    {"url", &WindowDefinition::url},
    {"dragDropEnabled", &WindowDefinition::drag_drop_enabled},
    {"center", &WindowDefinition::center},
    {"width", &WindowDefinition::width},
    {"height", &WindowDefinition::height},
    {"resizable", &WindowDefinition::resizable},
    {"maximizable", &WindowDefinition::maximizable},
    {"minimizable", &WindowDefinition::minimizable},
    {"closable", &WindowDefinition::closable},
    {"title", &WindowDefinition::title},
    {"fullscreen", &WindowDefinition::fullscreen},
    {"focus", &WindowDefinition::focus},
    {"transparent", &WindowDefinition::transparent},
    {"maximized", &WindowDefinition::maximized},
    {"visible", &WindowDefinition::visible},
    {"decorations", &WindowDefinition::decorations},
    {"alwaysOnTop", &WindowDefinition::always_on_top},
    {"skipTaskbar", &WindowDefinition::skip_taskbar},
    {"shadow", &WindowDefinition::shadow},
    {"incognito", &WindowDefinition::incognito},
    {"zoomHotkeysEnabled", &WindowDefinition::zoom_hotkeys_enabled},
    {"useHttpsScheme", &WindowDefinition::use_https_scheme},
    {"devtools", &WindowDefinition::devtools},
    {"javascriptDisabled", &WindowDefinition::javascript_disabled},
}};

// Sizes beyond this are certainly mistakes; GTK takes them as int.
constexpr double largest_size = 100000;

// For example, invalid("width", "a positive size") gives "invalid window option `width`: expected
// a positive size".
std::string invalid(const char* key, const char* expected) {
    return std::string("invalid window option `") + key + "`: expected " + expected;
}

// Checks `value` against the member's type and stores it only when it passes, so a refusal leaves
// the member as it was.
std::expected<void, std::string> read(WindowDefinition& definition, const Property& property,
                                      const nlohmann::json& value) {
    struct Reader {
        WindowDefinition& definition;
        const Property& property;
        const nlohmann::json& value;

        std::expected<void, std::string> operator()(std::string WindowDefinition::*member) const {
            if (!value.is_string()) return std::unexpected(invalid(property.key, "a string"));
            definition.*member = value.get<std::string>();
            return {};
        }
        std::expected<void, std::string> operator()(bool WindowDefinition::*member) const {
            if (!value.is_boolean()) return std::unexpected(invalid(property.key, "a boolean"));
            definition.*member = value.get<bool>();
            return {};
        }
        // is_number admits integers too, so 800 and 800.5 both read as double. Zero, negatives,
        // NaN, infinity and anything above 100000 are refused, e.g. 150000 fails as "a positive
        // size".
        std::expected<void, std::string> operator()(double WindowDefinition::*member) const {
            if (!value.is_number()) return std::unexpected(invalid(property.key, "a number"));
            double number = value.get<double>();
            if (!std::isfinite(number) || number <= 0 || number > largest_size) {
                return std::unexpected(invalid(property.key, "a positive size"));
            }
            definition.*member = number;
            return {};
        }
        std::expected<void, std::string> operator()(
            std::optional<bool> WindowDefinition::*member) const {
            // An explicit null clears the member to none, which differs from leaving the key out.
            if (value.is_null()) {
                definition.*member = std::nullopt;
                return {};
            }
            if (!value.is_boolean())
                return std::unexpected(invalid(property.key, "a boolean or null"));
            definition.*member = value.get<bool>();
            return {};
        }
    };
    return std::visit(Reader{definition, property, value}, property.member);
}

// Uses plain ASCII ranges, so every byte of a non-ASCII character is refused.
bool is_label_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

}  // namespace

std::expected<WindowDefinition, std::string> window_definition_from_json(
    const nlohmann::json& value) {
    // Arrays, strings, numbers and null are refused before any key is read.
    if (!value.is_object())
        return std::unexpected(std::string("window options must be a JSON object"));
    WindowDefinition definition;
    for (const auto& property : properties) {
        auto found = value.find(property.key);
        if (found == value.end()) continue;
        if (auto done = read(definition, property, *found); !done)
            return std::unexpected(done.error());
    }
    // The label is checked after all keys are read, so a type error in any key is reported ahead
    // of a bad label. An empty label is refused; e.g. "main/2" passes while "main window" fails at
    // the space.
    bool label_ok = !definition.label.empty();
    for (char c : definition.label) label_ok = label_ok && is_label_character(c);
    if (!label_ok) {
        return std::unexpected(
            std::string("invalid window label `" + definition.label +
                        "`: use one or more of a-z, A-Z, 0-9, '-', '/', ':' and '_'"));
    }
    return definition;
}

}  // namespace velmor::shell
