// The application's build and its event loop, with the fixed start order: components during the
// build, then (when the loop is ready) the configured windows, then the setup hook.
#include "shell/gtk/application.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "shell/fatal_start.hpp"
#include "shell/gtk/gtk_backend.hpp"
#include "shell/url_opener.hpp"

namespace velmor::shell::gtk {

namespace {

bool opener_intercepts_links(const std::vector<std::unique_ptr<Component>>& components) {
    return std::any_of(components.begin(), components.end(), [](const auto& component) {
        auto* opener = dynamic_cast<const UrlOpener*>(component.get());
        return opener != nullptr && opener->intercepts_links();
    });
}

}  // namespace

Application::~Application() = default;

std::expected<std::unique_ptr<Application>, std::string> build_application(
    Builder builder, ShellContext context, std::vector<std::string> arguments) {
    if (context.embedded.assets == nullptr) {
        return std::unexpected(std::string("the embedded interface files are missing"));
    }
    if (!context.access_grants)
        return std::unexpected(std::string("the access grants are missing"));

    auto registrations = std::move(builder).take();
    BackendOptions options;
    options.automation =
        std::find(arguments.begin(), arguments.end(), automation_flag) != arguments.end();
    options.intercept_links = opener_intercepts_links(registrations.components);

    std::unique_ptr<Application> app(new Application());
    app->core_ = std::make_shared<AppCore>();
    app->core_->identifier = context.config.identifier;
    app->core_->arguments = arguments;
    app->core_->components = std::move(registrations.components);
    app->setup_hook_ = std::move(registrations.setup_hook);

    // The components come before the display: a second start hands over and ends even where
    // no display can be opened. They reach the backend only later, through the loop's events.
    auto started = initialise_components(AppHandle(app->core_), *app->core_);
    if (!started.outcome) {
        release_for_exit(*app->core_);
        return std::unexpected(started.outcome.error());
    }
    if (*started.outcome == ComponentOutcome::exit_now) app->finish(0);

    // GTK takes its own options out of a copy; the program keeps its full command line.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    char** argv_pointer = argv.data();
    // The window class (X11: both parts of WM_CLASS) and the application id (Wayland) are the
    // identifier, which also names the desktop entry, so a dock groups the windows under the
    // entry's icon and startup notification finds them.
    g_set_prgname(context.config.identifier.c_str());
    if (!gtk_init_check(&argc, &argv_pointer)) {
        release_for_exit(*app->core_);
        return std::unexpected(std::string("cannot open the display"));
    }
    gdk_set_program_class(context.config.identifier.c_str());
    app->backend_ = std::make_unique<GtkBackend>(app->core_, context, registrations, options);
    app->core_->backend = app->backend_.get();
    app->context_ = std::move(context);
    return app;
}

void Application::run() {
    g_idle_add_full(G_PRIORITY_HIGH, start, this, nullptr);
    gtk_main();
    finish(backend_->requested_exit_code().value_or(0));
}

int Application::start(void* data) {
    auto* app = static_cast<Application*>(data);
    for (const auto& definition : app->context_.config.windows) {
        if (!definition.create) continue;
        if (auto created = app->backend_->create_window(definition); !created) {
            fatal_start(AppHandle(app->core_), "Failed to setup app: " + created.error());
        }
    }
    if (!app->setup_hook_) return G_SOURCE_REMOVE;
    std::expected<void, SetupFailure> setup;
    try {
        setup = app->setup_hook_(AppHandle(app->core_));
    } catch (const std::exception& error) {
        setup = std::unexpected(std::string(error.what()));
    }
    if (!setup) fatal_start(AppHandle(app->core_), setup.error().line());
    return G_SOURCE_REMOVE;
}

void Application::finish(int code) {
    shut_down_components(*core_, std::exchange(core_->initialised_components, 0));
    std::fflush(nullptr);
    // Worker tasks and the reminder thread end with the process; nothing waits for them.
    _exit(code);
}

}  // namespace velmor::shell::gtk
