// Ending a start that cannot go on: the one way every fatal start-up failure ends the process.
#pragma once

#include <string>

#include "shell/app.hpp"

namespace velmor::shell {

// The exit code of a start that failed.
inline constexpr int fatal_start_exit_code = 101;

// Writes `text` as one line to standard error and ends the process with exit code 101. For a
// failure before the application exists (nothing is held yet). The thread that starts the
// program.
[[noreturn]] void fatal_start(const std::string& text);

// The same once the application exists: before the process ends, the components are shut down
// (the single-instance lock and socket are released) and the shared states are dropped (the tray
// item leaves the bus). Interface thread only.
[[noreturn]] void fatal_start(const AppHandle& app, const std::string& text);

}  // namespace velmor::shell
