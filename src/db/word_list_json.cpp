// One pass over the word-list statement, field by field of the word's list: each column is
// type-checked, its text escaped and checked for UTF-8 in the same scan, and appended to the
// answer; the first bad column ends the list with the error text the row mapping gives.
#include "db/word_list_json.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "common/json/object_keys.hpp"
#include "common/json/string_writer.hpp"
#include "db/statement.hpp"
#include "db/word_query.hpp"

namespace velmor::db {
namespace {

// Rows measured before the answer is reserved for a guess at the whole list; most lists are
// shorter and never grow past their first block.
constexpr std::size_t rows_before_estimate = 64;
// A guess for lists much longer than the measured rows: this many times what they took.
constexpr std::size_t estimate_factor = 256;

void append_integer(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// Appends the integer column, or gives its error text.
std::expected<void, std::string> append_integer_column(std::string& out, const Statement& row,
                                                       int column) {
    auto value = row.read_int64(column);
    if (!value) return std::unexpected(value.error());
    append_integer(out, *value);
    return {};
}

// Appends the text column as a JSON string, or gives its error text.
std::expected<void, std::string> append_text_column(std::string& out, const Statement& row,
                                                    int column) {
    auto bytes = row.read_text_bytes(column);
    if (!bytes) return std::unexpected(bytes.error());
    if (!json::append_string(out, *bytes, json::valid_only)) {
        return std::unexpected(Statement::conversion_error_text(column, *bytes));
    }
    return {};
}

constexpr auto word_key_prefixes = json::key_prefixes(word_fields);

// Appends column `column` as the value of a field of type `Value`, or gives its error text.
template <typename Value>
std::expected<void, std::string> append_column(std::string& out, const Statement& row, int column) {
    if constexpr (std::is_same_v<Value, std::int64_t>) {
        return append_integer_column(out, row, column);
    } else if constexpr (std::is_same_v<Value, std::string>) {
        return append_text_column(out, row, column);
    } else {
        static_assert(std::is_same_v<Value, std::optional<std::string>>,
                      "a word's field is an integer, a text or an optional text");
        if (row.is_null(column)) {
            out.append("null");
            return {};
        }
        return append_text_column(out, row, column);
    }
}

std::expected<void, std::string> append_word(std::string& out, const Statement& row) {
    std::expected<void, std::string> appended;
    each_field(word_fields, [&](const auto& field, std::size_t column) {
        using Value = std::remove_cvref_t<decltype(Word{}.*field.member)>;
        out.append(word_key_prefixes[column].view());
        appended = append_column<Value>(out, row, static_cast<int>(column));
        return appended.has_value();
    });
    if (appended) out.push_back('}');
    return appended;
}

}  // namespace

std::expected<std::string, std::string> db_get_words_json(Connection& db,
                                                          const GetWordsParams& params) {
    const std::string search = trimmed_search_text(params.search);
    auto statement = Statement::prepare(db, word_query_text(params));
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all({params.topic_id, std::string_view(search)}); !bound) {
        return std::unexpected(bound.error());
    }
    std::string out = "[";
    for (std::size_t rows = 0;; ++rows) {
        auto has_row = statement->step();
        if (!has_row) return std::unexpected(has_row.error());
        if (!*has_row) break;
        if (rows != 0) out.push_back(',');
        // One large reservation once the rows' size is known, instead of every doubling of a
        // long list copying it and touching fresh pages.
        if (rows == rows_before_estimate) out.reserve(out.size() * estimate_factor);
        if (auto word = append_word(out, *statement); !word) return std::unexpected(word.error());
    }
    out.push_back(']');
    return out;
}

}  // namespace velmor::db
