// One entry of the tray menu as the program describes it.
#pragma once

#include <string>

namespace velmor::tray {

// An ordinary, enabled item with `id` and `label`; an entry whose id is empty is a separator.
struct MenuEntry {
    std::string id;
    std::string label;

    bool is_separator() const { return id.empty(); }
};

}  // namespace velmor::tray
