// Start-up in its fixed order: components, handlers, context thread, build, event loop.
#include "startup/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "platform/notifier/notification_component.hpp"
#include "platform/single_instance/single_instance_component.hpp"
#include "shell/builder.hpp"
#include "shell/fatal_start.hpp"
#include "shell/gtk/application.hpp"
#include "shell/sized_thread.hpp"
#include "shell/url_opener.hpp"
#include "startup/context.hpp"
#include "startup/setup.hpp"
#include "startup/tray_handlers.hpp"

namespace velmor::startup {

namespace {

// 32 characters; the system shows the first 15.
constexpr const char* context_thread_name = "velmor-generated-context-creator";
// 8 * 1024 * 1024 = 8,388,608 bytes, the 8 MiB named in the fatal message below.
constexpr std::size_t context_thread_stack = std::size_t{8} * 1024 * 1024;

// The context, assembled on its own thread with an 8 MiB stack while this thread waits.
shell::ShellContext assemble_context() {
    // Stays empty unless the build succeeds: an error result and any std::exception are both
    // written to standard error inside the thread, so nothing escapes it, and the empty optional
    // then becomes the fatal start below.
    std::optional<shell::ShellContext> context;
    auto ran = shell::run_on_own_thread(context_thread_name, context_thread_stack, [&] {
        try {
            auto built = build_shell_context(shell::embedded_files());
            if (built) {
                context = std::move(*built);
            } else {
                std::fprintf(stderr, "%s\n", built.error().c_str());
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
    });
    // A thread that cannot be started ends the process as a fatal start, which writes to standard
    // error and exits with code 101.
    if (!ran) shell::fatal_start("unable to create thread with 8MiB stack: " + ran.error());
    if (!context) shell::fatal_start("the generated context failed during its creation");
    return std::move(*context);
}

}  // namespace

void run(int argc, char** argv) {
    shell::Builder builder;
    // All components and handlers are registered on the builder before the context is assembled
    // and the builder is moved into build_application; a second start calls on_second_instance.
    builder.add_component(
        std::make_unique<single_instance::SingleInstanceComponent>(on_second_instance));
    builder.add_component(
        std::make_unique<shell::UrlOpener>(shell::UrlOpener::LinkInterception::on));
    builder.add_component(std::make_unique<platform::NotificationComponent>());
    builder.on_window_event(handle_window_event);
    builder.on_setup(setup_app);
    builder.on_command(
        [](const shell::AppHandle& app, shell::CommandCall call) {
            return dispatch::dispatch_command(app, std::move(call));
        },
        dispatch::command_not_found_text);

    auto context = assemble_context();
    // Copies all argc entries, argv[0] included, into owned strings before they are moved into the
    // application.
    std::vector<std::string> arguments(argv, argv + argc);
    auto app =
        shell::gtk::build_application(std::move(builder), std::move(context), std::move(arguments));
    // A build error ends the process as a fatal start; otherwise run() enters the event loop, and
    // the process ends from inside it, so run never returns.
    if (!app) shell::fatal_start("error while running application: " + app.error());
    (*app)->run();
}

}  // namespace velmor::startup
