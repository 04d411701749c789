// Finds the perfect hash of the asset table: a seed under which every key has a slot of its own.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velmor::embed {

struct SlotLayout {
    std::uint64_t seed = 0;
    std::size_t slot_count = 1;
    std::vector<std::size_t> slot_of_key;  // parallel to the keys
};

// The smallest table (at least one slot, at least one per key) and the first seed that give no
// collision. Deterministic, so the same keys always give the same table.
std::expected<SlotLayout, std::string> find_slot_layout(const std::vector<std::string>& keys);

}  // namespace velmor::embed
