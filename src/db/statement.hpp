// One prepared SQLite statement: prepared anew per call, values bound by position, rows stepped
// and read with strict typed column reads. Finalised when it goes out of scope.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "db/connection.hpp"

struct sqlite3_stmt;

namespace velmor::db {

// A value bound by position: a 64-bit integer or a UTF-8 text.
using BindValue = std::variant<std::int64_t, std::string_view>;

// Used by whichever thread holds the connection's lock, for as long as it holds it.
class Statement {
  public:
    // A statement SQLite refuses gives its message, " in ", the statement text, " at offset " and
    // the offset SQLite reports; when SQLite reports no offset (a busy or I/O failure while
    // reading the schema), its message alone.
    static std::expected<Statement, std::string> prepare(Connection& db, std::string_view sql);

    // Binds `values` to ?1, ?2, ... in order.
    std::expected<void, std::string> bind_all(std::initializer_list<BindValue> values);

    // Steps once: true when a row is ready, false when the statement has finished.
    std::expected<bool, std::string> step();
    // Steps until the statement has finished, reading no row.
    std::expected<void, std::string> run_to_end();

    // Column reads of the current row. An integer accepts only storage class INTEGER; a text only
    // TEXT holding valid UTF-8; the optional text also NULL.
    std::expected<std::int64_t, std::string> read_int64(int column) const;
    std::expected<std::string, std::string> read_text(int column) const;
    std::expected<std::optional<std::string>, std::string> read_optional_text(int column) const;
    // The bytes of a TEXT column, with the same type check as read_text but not yet checked for
    // UTF-8 (for a caller that checks while it copies them); valid until the next step.
    std::expected<std::string_view, std::string> read_text_bytes(int column) const;
    // True when the column holds NULL.
    bool is_null(int column) const;
    // The error read_text gives for the bytes of `column` when they are not valid UTF-8.
    static std::string conversion_error_text(int column, std::string_view bytes);

  private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

    std::string invalid_type_text(int column) const;
    std::string last_error() const;

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

}  // namespace velmor::db
