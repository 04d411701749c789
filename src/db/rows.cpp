// Row mapping for words, topics and the settings row, driven by each record's field list: column
// i fills field i, and the first column that fails ends the row.
#include "db/rows.hpp"

#include <type_traits>

namespace velmor::db {
namespace {

// Reads column `column` into `out` with the strict read of the member's type, or keeps its error
// text in `error`.
template <typename Value>
bool read_column(const Statement& row, int column, Value& out, std::string& error) {
    auto read = [&] {
        if constexpr (std::is_same_v<Value, std::int64_t> || std::is_same_v<Value, bool>) {
            return row.read_int64(column);
        } else if constexpr (std::is_same_v<Value, std::string>) {
            return row.read_text(column);
        } else {
            static_assert(std::is_same_v<Value, std::optional<std::string>>,
                          "a field is an integer, a text, an optional text or a flag");
            return row.read_optional_text(column);
        }
    }();
    if (!read) {
        error = std::move(read.error());
        return false;
    }
    if constexpr (std::is_same_v<Value, bool>) {
        out = *read != 0;
    } else {
        out = std::move(*read);
    }
    return true;
}

template <typename Record, typename Fields>
std::expected<Record, std::string> record_from_row(const Statement& row, const Fields& fields) {
    Record record;
    std::string error;
    const bool read = each_field(fields, [&](const auto& field, std::size_t column) {
        return read_column(row, static_cast<int>(column), record.*field.member, error);
    });
    if (!read) return std::unexpected(std::move(error));
    return record;
}

}  // namespace

std::expected<Word, std::string> word_from_row(const Statement& row) {
    return record_from_row<Word>(row, word_fields);
}

std::expected<Topic, std::string> topic_from_row(const Statement& row) {
    return record_from_row<Topic>(row, topic_fields);
}

std::expected<Settings, std::string> settings_from_row(const Statement& row) {
    return record_from_row<Settings>(row, settings_fields);
}

}  // namespace velmor::db
