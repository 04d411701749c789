// Building the application on GTK and running its event loop until an exit is requested.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "shell/builder.hpp"
#include "shell/context.hpp"

namespace velmor::shell::gtk {

class GtkBackend;

// The command-line flag with which a WebDriver starts the program.
inline constexpr const char* automation_flag = "--automation";

class Application {
  public:
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Interface thread (the thread that built it). Runs the event loop: first the configured
    // windows are created and the setup hook runs, then events are delivered until an exit is
    // requested. Ends the process with the requested code; a failure while starting writes one
    // line to standard error and ends it with 101.
    [[noreturn]] void run();

  private:
    friend std::expected<std::unique_ptr<Application>, std::string> build_application(
        Builder builder, ShellContext context, std::vector<std::string> arguments);
    Application() = default;

    static int start(void* data);
    [[noreturn]] void finish(int code);

    std::shared_ptr<AppCore> core_;
    ShellContext context_;
    SetupHook setup_hook_;
    std::unique_ptr<GtkBackend> backend_;
};

// Interface thread: the process's main thread. Initialises the components in the order they were
// added, then GTK and the shell's core services. A component that hands over to a running
// instance ends the process here with exit code 0, before any display is opened. `arguments` is the
// command line, its own path first.
std::expected<std::unique_ptr<Application>, std::string> build_application(
    Builder builder, ShellContext context, std::vector<std::string> arguments);

}  // namespace velmor::shell::gtk
