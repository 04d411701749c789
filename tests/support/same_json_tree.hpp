// Whether two nlohmann trees are one: equal values of equal kinds at every place, where json's own
// == takes 1, 1u and 1.0 for one value. The tree reader's tests and its fuzz check compare with it.
#pragma once

#include <nlohmann/json.hpp>

namespace velmor::test_support {

inline bool same_json_tree(const nlohmann::json& left, const nlohmann::json& right) {
    if (left.type() != right.type()) return false;
    if (left.is_array()) {
        if (left.size() != right.size()) return false;
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!same_json_tree(left[i], right[i])) return false;
        }
        return true;
    }
    if (left.is_object()) {
        if (left.size() != right.size()) return false;
        for (auto member = left.begin(); member != left.end(); ++member) {
            const auto other = right.find(member.key());
            if (other == right.end() || !same_json_tree(*member, *other)) return false;
        }
        return true;
    }
    // -0.0 == 0.0, yet the sign is what the text said.
    if (left.is_number_float()) return left.dump() == right.dump();
    return left == right;
}

}  // namespace velmor::test_support
