// The fixed file set of the interface build; the hash part of a name is what the build chooses.
#include "interface_files.hpp"

#include <algorithm>
#include <string_view>

namespace velmor::embed {

namespace {

// Every hashed name must carry exactly this many hash characters. matches() uses it to fix the
// exact name length, and shown() uses it to print that many X placeholders.
constexpr std::size_t hash_length = 8;

// An expected name is the prefix alone, or, when hashed, the prefix, then hash_length hash
// characters, then the suffix.
struct ExpectedName {
    std::string_view prefix;
    std::string_view suffix;  // after the hash; empty for names without one
    bool hashed;
};

// Order matters twice: missing files are reported in this order, and a name is filed under the
// first entry it fits. "assets/index-" and "assets/main-" each appear twice, told apart only by
// their suffix.
constexpr ExpectedName interface_names[] = {
    {"index.html", "", false},
    {"about.html", "", false},
    {"velmor_logo_1024_square.png", "", false},
    {"assets/index-", ".css", true},
    {"assets/main-", ".css", true},
    {"assets/main-", ".js", true},
    {"assets/index-", ".js", true},
    {"assets/about-", ".js", true},
};

// A hash such as "AbCd-1_9" passes, but '.' or '/' inside the hash does not.
bool is_hash_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Take "assets/main-AbCd1234.js": 12 + 8 + 3 = 23 characters. The prefix and suffix fit, and the 8
// middle characters pass. Checking the length first makes substr cover exactly the hash and keeps
// the prefix and suffix from overlapping.
bool matches(const ExpectedName& expected, std::string_view name) {
    if (!expected.hashed) return name == expected.prefix;
    if (name.size() != expected.prefix.size() + hash_length + expected.suffix.size()) return false;
    if (!name.starts_with(expected.prefix) || !name.ends_with(expected.suffix)) return false;
    return std::ranges::all_of(name.substr(expected.prefix.size(), hash_length), is_hash_character);
}

// Gives, for example, "assets/main-XXXXXXXX.js" for use in error messages.
std::string shown(const ExpectedName& expected) {
    std::string text(expected.prefix);
    if (expected.hashed) text += std::string(hash_length, 'X');
    text += expected.suffix;
    return text;
}

// Used only for sorting. Any script outside the three prefixes ranks last.
int module_rank(std::string_view name) {
    if (name.starts_with("assets/about-")) return 0;
    if (name.starts_with("assets/index-")) return 1;
    if (name.starts_with("assets/main-")) return 2;
    return 3;
}

}  // namespace

// Puts each name into the bucket of its matching entry, then requires every bucket to hold exactly
// one name. A name given twice lands in one bucket and is reported as doubled. Empty input yields
// one "missing" problem per entry.
std::expected<void, std::string> check_interface_files(const std::vector<std::string>& names) {
    constexpr std::size_t expected_count = std::size(interface_names);
    std::vector<std::vector<std::string>> found(expected_count);
    std::vector<std::string> problems;
    for (const std::string& name : names) {
        const auto* hit = std::ranges::find_if(
            interface_names, [&](const ExpectedName& expected) { return matches(expected, name); });
        if (hit == std::end(interface_names)) {
            problems.push_back("unexpected " + name);
        } else {
            // The pointer difference is the index of the matched entry, and so of its bucket.
            found[static_cast<std::size_t>(hit - std::begin(interface_names))].push_back(name);
        }
    }
    for (std::size_t i = 0; i < expected_count; ++i) {
        if (found[i].empty()) problems.push_back("missing " + shown(interface_names[i]));
        if (found[i].size() > 1) {
            std::string doubled = "more than one " + shown(interface_names[i]) + ":";
            for (const std::string& name : found[i]) doubled += " " + name;
            problems.push_back(doubled);
        }
    }
    // All problems are gathered before returning, so one run reports every fault at once.
    if (problems.empty()) return {};

    // For example, "the built interface does not have the expected files (unexpected x.txt;
    // missing about.html)".
    std::string message = "the built interface does not have the expected files (";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        message += (i == 0 ? "" : "; ") + problems[i];
    }
    return std::unexpected(message + ")");
}

// Takes every ".js" name, expected or not, so with --lenient each script still gets a digest.
std::vector<std::size_t> script_module_order(const std::vector<std::string>& names) {
    std::vector<std::size_t> modules;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].ends_with(".js")) modules.push_back(i);
    }
    // The name tie-break makes the order independent of input order. For example, main, about,
    // index become about, index, main.
    std::ranges::stable_sort(modules, [&](std::size_t a, std::size_t b) {
        const int rank_a = module_rank(names[a]);
        const int rank_b = module_rank(names[b]);
        return rank_a != rank_b ? rank_a < rank_b : names[a] < names[b];
    });
    return modules;
}

}  // namespace velmor::embed
