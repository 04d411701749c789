// The setup hook's steps, in their fixed order; the first failure ends the start.
#include "lib/setup.hpp"

#include <glib.h>

#include <system_error>

#include "db/connection.hpp"
#include "db/store.hpp"
#include "lib/reminder_timing.hpp"
#include "lib/tray_handlers.hpp"
#include "platform/notifier/notification_component.hpp"
#include "scheduler/scheduler.hpp"
#include "shell/fatal_start.hpp"
#include "user/user_state.hpp"

namespace velmor::lib {

std::expected<std::filesystem::path, std::string> app_data_dir(const char* data_root,
                                                               std::string_view identifier) {
    if (data_root == nullptr || *data_root == '\0')
        return std::unexpected(std::string("unknown path"));
    std::filesystem::path root(data_root);
    if (!root.is_absolute()) return std::unexpected(std::string("unknown path"));
    return root / identifier;
}

std::expected<std::shared_ptr<db::DbState>, std::string> open_store(
    const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(error.message());
    auto connection = db::open_database((folder / database_file_name).string());
    if (!connection) return std::unexpected(connection.error());
    // On failure the connection is closed as it goes out of scope here.
    if (auto schema = db::db_init_schema(*connection); !schema)
        return std::unexpected(schema.error());
    return std::make_shared<db::DbState>(std::move(*connection));
}

std::expected<void, std::string> setup_app(const shell::AppHandle& app) {
    auto& states = app.states();

    // The tray item lives in the state registry, so it stays until the process ends.
    auto tray = create_tray(app);
    if (!tray) return std::unexpected(tray.error());
    states.manage(std::move(*tray));

    auto folder = app_data_dir(g_get_user_data_dir(), app.identifier());
    if (!folder) return std::unexpected(folder.error());
    auto db = open_store(*folder);
    if (!db) return std::unexpected(db.error());

    // The shared states, in their fixed order. The service client, the token store and the
    // pending update take their places between UserState and SchedulerHandle.
    states.manage(*db);
    auto user = std::make_shared<user::UserState>();
    states.manage(user);

    auto* notifications = app.component<platform::NotificationComponent>();
    if (notifications == nullptr || !notifications->notifier()) {
        return std::unexpected(std::string("the desktop-notification component is not running"));
    }
    auto scheduler = scheduler::start_scheduler(*db, notifications->notifier(),
                                                reminder_timing_from_environment());
    if (!scheduler) {
        // A reminder thread that cannot start ends the start at once, with its own text.
        shell::fatal_start(app, scheduler.error());
    }
    states.manage(std::make_shared<scheduler::SchedulerHandle>(std::move(*scheduler)));

    // The two start-up tasks (the sign-in restore first, then the update check) start here.
    return {};
}

}  // namespace velmor::lib
