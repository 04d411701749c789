// Version numbers of the update check: reading a published version text and comparing versions.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

#include "velmor/version.hpp"

namespace velmor::startup {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    auto operator<=>(const Version&) const = default;
};

// The program's own version as the update check compares it.
inline constexpr std::string_view own_version_text = program_version;

// Never fails: white space around it and leading "v"s are dropped, anything from the first "-"
// or "+" on is ignored, and a part that is missing or not a plain 64-bit decimal number reads as 0.
Version parse_version(std::string_view text);

// Compares major, then minor, then patch; an equal version is not newer.
bool is_newer(const Version& candidate, const Version& current);

}  // namespace velmor::startup
