// The scripts the shell adds to every page of the embedded origin, embedded from their .js files
// at build time.
#pragma once

#include <string_view>

namespace velmor::shell::gtk {

// bridge.js: a function expression taking the configuration {label, channel, deliver}.
std::string_view bridge_script();
// link_interception.js: a complete script.
std::string_view link_interception_script();

}  // namespace velmor::shell::gtk
