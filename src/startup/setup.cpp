// The setup hook's steps, in their fixed order; the first failure ends the start.
#include "startup/setup.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "api/api_client.hpp"
#include "commands/pending_update.hpp"
#include "db/connection.hpp"
#include "db/store.hpp"
#include "platform/notifier/notification_component.hpp"
#include "scheduler/scheduler.hpp"
#include "startup/reminder_timing.hpp"
#include "startup/startup_tasks.hpp"
#include "startup/tray_handlers.hpp"
#include "user/sign_in_writes.hpp"
#include "user/token_store.hpp"
#include "user/user_state.hpp"

namespace velmor::startup {

std::expected<std::filesystem::path, std::string> app_data_dir(const char* data_root,
                                                               std::string_view identifier) {
    if (data_root == nullptr || *data_root == '\0')
        return std::unexpected(std::string("unknown path"));
    std::filesystem::path root(data_root);
    if (!root.is_absolute()) return std::unexpected(std::string("unknown path"));
    return root / identifier;
}

namespace {

// The user's words are nobody else's business: only the owner may enter the folder and read or
// write the database and its journal, whatever the umask or the modes of an older version.
constexpr mode_t private_folder_mode = 0700;
constexpr mode_t private_file_mode = 0600;
constexpr const char* companion_suffixes[] = {"-journal", "-wal", "-shm"};

std::string system_text(int error_number) {
    return std::system_category().message(error_number);
}

// Tightens the mode of an existing file or folder; a missing one is left alone.
std::expected<void, std::string> restrict_mode(const std::string& path, mode_t mode) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(system_text(errno));
    }
    // A symbolic link's own mode means nothing, and chmod would change what it points to.
    if (S_ISLNK(info.st_mode) || (info.st_mode & 07777) == mode) return {};
    if (chmod(path.c_str(), mode) != 0) return std::unexpected(system_text(errno));
    return {};
}

// Creates `folder` (its parents with the usual modes, itself private) or tightens an existing one.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return std::unexpected(error.message());
    if (mkdir(folder.c_str(), private_folder_mode) != 0 && errno != EEXIST) {
        return std::unexpected(system_text(errno));
    }
    if (!std::filesystem::is_directory(folder, error)) {
        return std::unexpected(system_text(ENOTDIR));
    }
    return restrict_mode(folder.string(), private_folder_mode);
}

// Creates the database file private before SQLite opens it (SQLite would create it under the
// umask, and gives its journal the mode of the database file), and tightens old modes. A path
// that cannot be opened as a file here is left for SQLite to report with its own text.
std::expected<void, std::string> make_private_database(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, private_file_mode);
    if (fd >= 0) {
        struct stat info {};
        const bool tightened =
            fstat(fd, &info) == 0 &&
            ((info.st_mode & 07777) == private_file_mode || fchmod(fd, private_file_mode) == 0);
        const int error_number = errno;
        close(fd);
        if (!tightened) return std::unexpected(system_text(error_number));
    }
    for (const char* suffix : companion_suffixes) {
        if (auto restricted = restrict_mode(path + suffix, private_file_mode); !restricted) {
            return restricted;
        }
    }
    return {};
}

}  // namespace

std::expected<std::shared_ptr<db::DbState>, std::string> open_store(
    const std::filesystem::path& folder) {
    if (auto made = make_private_folder(folder); !made) return std::unexpected(made.error());
    const std::string path = (folder / database_file_name).string();
    if (auto made = make_private_database(path); !made) return std::unexpected(made.error());
    auto connection = db::open_database(path);
    if (!connection) return std::unexpected(connection.error());
    // On failure the connection is closed as it goes out of scope here.
    if (auto schema = db::db_init_schema(*connection); !schema)
        return std::unexpected(schema.error());
    return std::make_shared<db::DbState>(std::move(*connection));
}

std::expected<void, shell::SetupFailure> setup_app(const shell::AppHandle& app) {
    auto& states = app.states();

    // The tray item lives in the state registry, so it stays until the process ends.
    auto tray = create_tray(app);
    if (!tray) return std::unexpected(tray.error());
    states.manage(std::move(*tray));

    auto folder = app_data_dir(g_get_user_data_dir(), app.identifier());
    if (!folder) return std::unexpected(folder.error());
    auto db = open_store(*folder);
    if (!db) return std::unexpected(db.error());

    // The shared states, in their fixed order.
    states.manage(*db);
    auto user = std::make_shared<user::UserState>();
    states.manage(user);
    // Orders the restore's writes after the user's own sign-in and sign-out.
    auto sign_in_writes = std::make_shared<user::SignInWrites>();
    states.manage(sign_in_writes);
    auto client = api::create_api_client();
    // The client's text says what went wrong on its own.
    if (!client) return std::unexpected(shell::SetupFailure::own_line(client.error()));
    states.manage(std::make_shared<api::ApiClient>(*client));
    states.manage(std::make_shared<user::TokenStore>(user::TokenStore::on_platform()));
    auto pending = std::make_shared<commands::PendingUpdate>();
    states.manage(pending);

    auto* notifications = app.component<platform::NotificationComponent>();
    if (notifications == nullptr || !notifications->notifier()) {
        return std::unexpected(std::string("the desktop-notification component is not running"));
    }
    auto scheduler = scheduler::start_scheduler(*db, notifications->notifier(),
                                                reminder_timing_from_environment());
    if (!scheduler) {
        // A reminder thread that cannot start ends the start with its own text.
        return std::unexpected(shell::SetupFailure::own_line(scheduler.error()));
    }
    states.manage(std::make_shared<scheduler::SchedulerHandle>(std::move(*scheduler)));

    // The sign-in restore first, then the update check; neither is awaited.
    app.spawn([app, client = *client, user, sign_in_writes] {
        restore_session(app, client, user, sign_in_writes, user::TokenStore::on_platform());
    });
    app.spawn([app, client = *client, pending] { check_for_update(app, client, pending); });
    return {};
}

}  // namespace velmor::startup
