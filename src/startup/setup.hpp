// The setup hook: everything the rest of the program shares, built once when the event loop is
// ready: tray, application-data folder, database with its schema, shared states, reminder thread.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "db/db_state.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"

namespace velmor::startup {

inline constexpr const char* database_file_name = "velmor.db";

// Interface thread only, once. The first failing step ends it with that step's text, which the
// shell shows after its words for a failed setup; the service client's and the reminder
// thread's texts are lines of their own.
std::expected<void, shell::SetupFailure> setup_app(const shell::AppHandle& app);

// Any thread. The application-data folder: `data_root` (the user's data folder) joined with
// `identifier`. "unknown path" when there is no usable data folder.
std::expected<std::filesystem::path, std::string> app_data_dir(const char* data_root,
                                                               std::string_view identifier);

// Any thread. Creates `folder` with any missing parents, opens the database in it (creating the
// file) and runs the schema batch. The folder is made 0700 and the database with its journal
// 0600, also when they exist with looser modes. The error is the system's or the database layer's
// text.
std::expected<std::shared_ptr<db::DbState>, std::string> open_store(
    const std::filesystem::path& folder);

}  // namespace velmor::startup
