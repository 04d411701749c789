// Seed search over the run-time table's own slot function, so both sides always agree.
#include "slot_layout.hpp"

#include <algorithm>

#include "shell/assets.hpp"

namespace velmor::embed {

std::expected<SlotLayout, std::string> find_slot_layout(const std::vector<std::string>& keys) {
    // For n keys in n slots a seed works with probability n!/n^n (about 1/400 for 8 keys), so a
    // few thousand seeds nearly always suffice; a larger table is the fallback.
    constexpr std::uint64_t seeds_per_size = 1'000'000;
    const std::size_t first_size = std::max<std::size_t>(keys.size(), 1);
    for (std::size_t size = first_size; size <= first_size * 4; ++size) {
        std::vector<bool> taken(size);
        std::vector<std::size_t> slots(keys.size());
        for (std::uint64_t seed = 0; seed < seeds_per_size; ++seed) {
            taken.assign(size, false);
            bool collision = false;
            for (std::size_t i = 0; i < keys.size() && !collision; ++i) {
                slots[i] = shell::AssetTable::slot_of(keys[i], seed, size);
                collision = taken[slots[i]];
                taken[slots[i]] = true;
            }
            if (!collision) return SlotLayout{seed, size, slots};
        }
    }
    return std::unexpected("no collision-free slot layout found for " +
                           std::to_string(keys.size()) + " keys");
}

}  // namespace velmor::embed
