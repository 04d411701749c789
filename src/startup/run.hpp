// The program's entry: registers the components and handlers with the shell, assembles the
// built-in context on a thread of its own, builds the application and runs its event loop.
#pragma once

namespace velmor::startup {

// The process's main thread, which becomes the interface thread. Never returns: the process
// ends inside the event loop with the requested exit code, or with 101 after a fatal start-up
// failure (written to standard error; no window or dialog is shown).
[[noreturn]] void run(int argc, char** argv);

}  // namespace velmor::startup
