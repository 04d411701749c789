// Window events handed to the program's window-event handler.
#pragma once

#include <string>

namespace velmor::shell {

struct WindowEvent {
    enum class Kind { close_requested, destroyed };
    std::string label;
    Kind kind = Kind::close_requested;
    // Only for close_requested: the handler cancels the close by calling prevent_close().
    bool close_prevented = false;
    void prevent_close() { close_prevented = true; }
};

}  // namespace velmor::shell
