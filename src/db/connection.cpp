// Opening the one database connection with the program's flags, and closing it.
#include "db/connection.hpp"

#include <sqlite3.h>

namespace velmor::db {
namespace {

constexpr int open_flags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(open_flags == 0x8046);

constexpr int busy_timeout_ms = 5000;

}  // namespace

void Connection::Close::operator()(sqlite3* handle) const {
    sqlite3_close_v2(handle);
}

std::expected<Connection, std::string> open_database(const std::string& path) {
    // SQLite reads the name up to its first NUL byte; a name with one inside would open a
    // different file than the one asked for.
    if (path.find('\0') != std::string::npos) {
        return std::unexpected(std::string(sqlite3_errstr(SQLITE_CANTOPEN)) + ": " + path);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, open_flags, nullptr);
    // Owned from here on: a handle SQLite gives back with a failure must be closed as well.
    Connection connection(raw);
    if (rc != SQLITE_OK) {
        const std::string message = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return std::unexpected(message + ": " + path);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busy_timeout_ms);
    return connection;
}

}  // namespace velmor::db
