// Preparing, binding, stepping and strictly reading one SQLite statement.
#include "db/statement.hpp"

#include <sqlite3.h>

#include "common/utf8.hpp"

namespace velmor::db {
namespace {

using common::find_utf8_error;
using common::utf8_error_text;

// Maps SQLite's fundamental type codes to the names used in invalid_type_text; any other code,
// SQLITE_NULL included, falls to "Null".
const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

}  // namespace

// This is the deleter of `statement_`, so every Statement is finalised when destroyed, including
// one that prepare drops on an error path; sqlite3_finalize on a null handle does nothing.
void Statement::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

std::expected<Statement, std::string> Statement::prepare(Connection& db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc =
        sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // The handle is wrapped before `rc` is checked, so whatever SQLite left in `raw` is finalised
    // on every return below.
    Statement statement(db.get(), raw);
    if (rc != SQLITE_OK) {
        std::string text = sqlite3_errmsg(db.get());
        // SQLite gives -1 when the error has no byte position. For example, "SELEC 1" gives the
        // message, then " in SELEC 1 at offset 0".
        const int offset = sqlite3_error_offset(db.get());
        if (offset >= 0) {
            text += " in ";
            text += sql;
            text += " at offset " + std::to_string(offset);
        }
        return std::unexpected(std::move(text));
    }
    if (raw == nullptr) {
        // A text of only white space or comments yields no statement; stepping none is misuse.
        return std::unexpected(std::string(sqlite3_errstr(SQLITE_MISUSE)));
    }
    // The constructor is private, so this factory is the only way to build a Statement; the handle
    // moves out with it.
    return statement;
}

// SQLite numbers parameters from 1. More values than parameters fail with the connection's
// message, and the earlier binds stay in place; parameters left unbound read as NULL.
std::expected<void, std::string> Statement::bind_all(std::initializer_list<BindValue> values) {
    int index = 1;
    for (const BindValue& value : values) {
        int rc = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(statement_.get(), index, *number);
        } else {
            const std::string_view text = std::get<std::string_view>(value);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text need only live
            // until this call returns.
            rc = sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) return std::unexpected(last_error());
        ++index;
    }
    return {};
}

// Any result other than a row or completion, such as busy or a constraint failure, becomes the
// connection's current message.
std::expected<bool, std::string> Statement::step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(last_error());
}

// Rows a query returns are stepped past unread; this stops at the first failing step.
std::expected<void, std::string> Statement::run_to_end() {
    for (;;) {
        auto row = step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return {};
    }
}

// No conversion is done: a REAL, or a TEXT holding digits, is rejected even though
// sqlite3_column_int64 would coerce it.
std::expected<std::int64_t, std::string> Statement::read_int64(int column) const {
    if (sqlite3_column_type(statement_.get(), column) != SQLITE_INTEGER) {
        return std::unexpected(invalid_type_text(column));
    }
    return sqlite3_column_int64(statement_.get(), column);
}

std::expected<std::string_view, std::string> Statement::read_text_bytes(int column) const {
    if (sqlite3_column_type(statement_.get(), column) != SQLITE_TEXT) {
        return std::unexpected(invalid_type_text(column));
    }
    // For a value already known to be TEXT, a null pointer means SQLite could not produce the
    // text, so the connection's message is returned.
    const auto* bytes =
        reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    if (bytes == nullptr) return std::unexpected(last_error());
    // The length is read after the text pointer so that both describe the same UTF-8 form. The
    // view points into SQLite's memory.
    return std::string_view(
        bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column)));
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

// For invalid bytes in column 2, this gives "Conversion error from type Text at index: 2, "
// followed by utf8_error_text's description; for valid bytes, the tail is "valid utf-8".
std::string Statement::conversion_error_text(int column, std::string_view bytes) {
    const auto error = find_utf8_error(bytes);
    return "Conversion error from type Text at index: " + std::to_string(column) + ", " +
           (error ? utf8_error_text(*error) : std::string("valid utf-8"));
}

std::expected<std::string, std::string> Statement::read_text(int column) const {
    auto bytes = read_text_bytes(column);
    if (!bytes) return std::unexpected(bytes.error());
    if (find_utf8_error(*bytes)) return std::unexpected(conversion_error_text(column, *bytes));
    return std::string(*bytes);
}

std::expected<std::optional<std::string>, std::string> Statement::read_optional_text(
    int column) const {
    // NULL is tested first because read_text would reject it as an invalid type.
    if (is_null(column)) return std::optional<std::string>();
    auto text = read_text(column);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

// A NULL in column 5 named last_shown gives "Invalid column type Null at index: 5, name:
// last_shown".
std::string Statement::invalid_type_text(int column) const {
    const char* name = sqlite3_column_name(statement_.get(), column);
    return std::string("Invalid column type ") +
           storage_class_name(sqlite3_column_type(statement_.get(), column)) +
           " at index: " + std::to_string(column) + ", name: " + (name != nullptr ? name : "");
}

// This reads the connection's latest error, so it must run before any other call on the same
// connection replaces that error.
std::string Statement::last_error() const {
    return sqlite3_errmsg(db_);
}

}  // namespace velmor::db
