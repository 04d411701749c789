// The key texts of a compact JSON object whose keys are known when the program is built: a
// record's answer writes each key as one copy of a known size.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

namespace velmor::json {

// The text before a member's value in a compact JSON object: {"id": for the first, then ,"word":
// and so on. Keys are plain names that need no escaping; a key too long for `text` stops the
// build, as writing past an array is no constant expression.
struct KeyPrefix {
    char text[32] = {};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {text, size}; }
};

// The prefixes of the keys of `fields` (a tuple of entries with a `key`), in order.
template <typename Fields>
constexpr std::array<KeyPrefix, std::tuple_size_v<Fields>> key_prefixes(const Fields& fields) {
    std::array<KeyPrefix, std::tuple_size_v<Fields>> prefixes{};
    std::apply(
        [&](const auto&... field) {
            std::size_t index = 0;
            const auto make = [&](std::string_view key) {
                KeyPrefix& prefix = prefixes[index];
                const auto put = [&](char c) { prefix.text[prefix.size++] = c; };
                put(index == 0 ? '{' : ',');
                put('"');
                for (const char c : key) put(c);
                put('"');
                put(':');
                ++index;
            };
            (make(field.key), ...);
        },
        fields);
    return prefixes;
}

}  // namespace velmor::json
