// Reading the package version of the shell context.
#include "shell/context.hpp"

#include <charconv>

namespace velmor::shell {

namespace {

// A numeric identifier: digits only, no leading zero unless it is "0".
std::expected<std::uint64_t, std::string> read_number(std::string_view part,
                                                      std::string_view text) {
    std::uint64_t value = 0;
    // Checked before from_chars so that "01" is refused even though it parses; the size test keeps
    // front() off an empty part.
    const bool leading_zero = part.size() > 1 && part.front() == '0';
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Empty parts, leading zeros, values beyond 64 bits (result_out_of_range) and trailing
    // non-digits such as "2x" (end short of the part) all give the same message built from the
    // whole `text`.
    if (part.empty() || leading_zero || error != std::errc() || end != part.data() + part.size()) {
        return std::unexpected("invalid version `" + std::string(text) + "`");
    }
    return value;
}

// Accepts one or more dot-separated fields of ASCII letters, digits and '-'; "rc.1" passes, while
// "rc..1", "rc." and "" fail on an empty field.
bool is_identifier_text(std::string_view part) {
    if (part.empty()) return false;
    for (std::size_t start = 0;;) {
        auto dot = part.find('.', start);
        // With no further dot the length is npos, so the field runs to the end of the part.
        auto field = part.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (field.empty()) return false;
        for (char c : field) {
            bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      c == '-';
            if (!ok) return false;
        }
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    const std::string invalid = "invalid version `" + std::string(text) + "`";
    SemanticVersion version;
    std::string_view core = text;
    // The build is split off first, so a '-' inside it stays there: "1.0.0+b-5" gives build "b-5"
    // and no pre-release.
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        version.build = std::string(core.substr(plus + 1));
        if (!is_identifier_text(version.build)) return std::unexpected(invalid);
        core = core.substr(0, plus);
    }
    // Only the first '-' of what remains splits, so "1.0.0-rc-1" gives pre-release "rc-1".
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        version.pre_release = std::string(core.substr(dash + 1));
        if (!is_identifier_text(version.pre_release)) return std::unexpected(invalid);
        core = core.substr(0, dash);
    }
    auto first = core.find('.');
    auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
    if (second == std::string_view::npos) return std::unexpected(invalid);
    auto major = read_number(core.substr(0, first), text);
    auto minor = read_number(core.substr(first + 1, second - first - 1), text);
    auto patch = read_number(core.substr(second + 1), text);
    if (!major || !minor || !patch) return std::unexpected(invalid);
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

}  // namespace velmor::shell
