// The owner of one open SQLite connection, and opening it with the program's flags.
#pragma once

#include <expected>
#include <memory>
#include <string>

struct sqlite3;

namespace velmor::db {

class Connection {
  public:
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    sqlite3* get() const { return handle_.get(); }

  private:
    struct Close {
        void operator()(sqlite3* handle) const;
    };
    std::unique_ptr<sqlite3, Close> handle_;
};

// Opens (creating when missing) the database file at `path` read-write with URI names and no
// per-connection mutex, switches on extended result codes and sets a 5000 ms busy timeout.
// A failure gives SQLite's message, ": " and the path.
std::expected<Connection, std::string> open_database(const std::string& path);

}  // namespace velmor::db
