// Writing a read JSON value back as compact text in one canonical form: numbers in their shortest
// text, object keys sorted, strings with only what JSON requires escaped.
#include "common/json/value_writer.hpp"

#include <charconv>
#include <cstdint>
#include <map>
#include <string_view>
#include <system_error>

#include "common/json/number.hpp"
#include "common/json/string_writer.hpp"

namespace velmor::json {
namespace {

bool parses_whole(std::string_view text, auto& number) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return ec == std::errc{} && end == text.data() + text.size();
}

// The shortest digits that read back as the same double, laid out positionally while the decimal
// point falls between 1e-5 and 1e16 (with ".0" when there is no fraction: 100.0) and in
// scientific form with a bare exponent otherwise (1e21, 1e-7, 1.8446744073709552e19).
std::string shortest_double_text(double value) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, ec == std::errc{} ? end : buffer);
    const std::size_t e = scientific.find('e');
    if (e == std::string_view::npos) return std::string(scientific);  // not finite: never read
    std::string_view mantissa = scientific.substr(0, e);
    int exponent = 0;
    std::string_view exponent_text = scientific.substr(e + 1);
    if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    std::string out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    const int count = static_cast<int>(digits.size());
    const int point = exponent + 1;  // the value is 0.<digits> times ten to this
    if (point > 0 && point <= 16) {
        if (count <= point) {
            out += digits;
            out.append(static_cast<std::size_t>(point - count), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(point));
        }
    } else if (point > -5 && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits.front();
        if (count > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(exponent);
    }
    return out;
}

std::string number_text(std::string_view text) {
    const bool integral = text.find_first_of(".eE") == std::string_view::npos;
    // "-0" is an integer by its form but a minus zero by its value: it goes the double way.
    if (integral && text != "-0") {
        if (text.front() == '-') {
            std::int64_t signed_value = 0;
            if (parses_whole(text, signed_value)) return std::string(text);
        } else {
            std::uint64_t unsigned_value = 0;
            if (parses_whole(text, unsigned_value)) return std::string(text);
        }
    }
    // The reader refuses numbers beyond the double range, so this always has a value.
    return shortest_double_text(json_number_as_double(text).value_or(0.0));
}

}  // namespace

void append_value(std::string& out, const JsonValue& value) {
    struct Writer {
        std::string& out;
        void operator()(const JsonNull&) const { out += "null"; }
        void operator()(bool flag) const { out += flag ? "true" : "false"; }
        void operator()(const JsonNumber& number) const { out += number_text(number.text); }
        void operator()(const std::string& text) const { append_string(out, text, as_given); }
        void operator()(const JsonArray& items) const {
            out.push_back('[');
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i != 0) out.push_back(',');
                append_value(out, items[i]);
            }
            out.push_back(']');
        }
        void operator()(const JsonObject& members) const {
            // std::string compares its characters as unsigned bytes; a later duplicate replaces
            // the earlier one.
            std::map<std::string_view, const JsonValue*> sorted;
            for (const auto& [key, member] : members) sorted[key] = &member;
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : sorted) {
                if (!first) out.push_back(',');
                first = false;
                append_string(out, key, as_given);
                out.push_back(':');
                append_value(out, *member);
            }
            out.push_back('}');
        }
    };
    std::visit(Writer{out}, value.value);
}

}  // namespace velmor::json
