// Test helpers for the store: the shared temporary folder, a plain second SQLite
// connection for preparing files as other software would, and table dumps to compare contents.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/store.hpp"
#include "temp_folder.hpp"

namespace velmor::db::testing {

using velmor::test_support::TempFolder;

// A connection of its own to the same file, standing in for other software.
class RawDb {
  public:
    explicit RawDb(const std::string& path) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        handle_.reset(raw);
        if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    }

    // Runs a batch; fails the calling test through the exception when SQLite refuses it.
    void exec(const std::string& sql) {
        if (sqlite3_exec(handle_.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(handle_.get())) + " in " + sql);
        }
    }

    // Every row of `query`, each as its columns' quote() texts joined by "|".
    std::vector<std::string> rows(const std::string& query) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(handle_.get(), query.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(handle_.get())) + " in " + query);
        }
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, sqlite3_finalize);
        std::vector<std::string> result;
        while (sqlite3_step(raw) == SQLITE_ROW) {
            std::string line;
            for (int column = 0; column < sqlite3_column_count(raw); ++column) {
                if (column > 0) line += "|";
                const auto* text = sqlite3_column_text(raw, column);
                line += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
            }
            result.push_back(line);
        }
        return result;
    }

    // All user data of the store, to show that an operation changed nothing else.
    std::vector<std::string> dump() {
        std::vector<std::string> all = rows("SELECT name, sql FROM sqlite_master ORDER BY name");
        for (const char* query :
             {"SELECT quote(id), quote(word), quote(meaning), quote(topic), quote(times_shown), "
              "quote(last_shown), quote(created_at) FROM words ORDER BY id",
              "SELECT quote(id), quote(topic), quote(is_active) FROM topics ORDER BY id",
              "SELECT quote(id), quote(interval_minutes), quote(is_active) FROM settings"}) {
            for (auto& line : rows(query)) all.push_back(std::move(line));
        }
        return all;
    }

    sqlite3* get() const { return handle_.get(); }

  private:
    struct Close {
        void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
    };
    std::unique_ptr<sqlite3, Close> handle_;
};

// Opens the file with the program's flags and creates the schema; throws when either fails.
inline Connection open_store(const std::string& path) {
    auto connection = open_database(path);
    if (!connection) throw std::runtime_error(connection.error());
    if (auto schema = db_init_schema(*connection); !schema)
        throw std::runtime_error(schema.error());
    return std::move(*connection);
}

// The error text of a result, or "ok".
template <typename Result>
std::string outcome(const Result& result) {
    return result ? std::string("ok") : result.error();
}

}  // namespace velmor::db::testing
