// The program's application identifier: its desktop entry, window class and tray item carry it,
// so a desktop can tell the program's parts from those of any other program.
#pragma once

namespace velmor::startup {

inline constexpr const char* app_identifier = "com.velmor.app";

}  // namespace velmor::startup
