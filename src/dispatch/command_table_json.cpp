// Writing the command table's names, argument keys and kinds, and the records' keys, as JSON text.
#include "dispatch/command_table_json.hpp"

#include <cstddef>

#include "common/json/string_writer.hpp"
#include "db/records.hpp"

namespace velmor::dispatch {
namespace {

// Writes one record's field keys as a JSON array, in the order db::each_field visits them; the
// callback returns true for every field.
template <typename Fields>
void append_keys(std::string& out, const Fields& fields) {
    out += '[';
    db::each_field(fields, [&](const auto& field, std::size_t index) {
        // The index from each_field puts a comma before every key but the first: keys a, b give
        // ["a","b"].
        if (index > 0) out += ',';
        json::append_string(out, field.key, json::mended);
        return true;
    });
    out += ']';
}

}  // namespace

std::string command_table_json(const CommandTable& table) {
    std::string out = "[";
    for (const auto& row : table.rows()) {
        // Until a row is written, out holds only "[", so a size above one means a row came before.
        // An empty table yields "[]".
        if (out.size() > 1) out += ',';
        out += "{\"name\":";
        json::append_string(out, row.name, json::mended);
        out += ",\"arguments\":[";
        for (std::size_t i = 0; i < row.arguments.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"key\":";
            json::append_string(out, row.arguments[i].key, json::mended);
            out += ",\"kind\":";
            json::append_string(out, arg_kind_name(row.arguments[i].kind), json::mended);
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    return out;
}

// The record names are fixed here in the order Word, Topic, Settings; each one's keys come from
// its field list.
std::string record_keys_json() {
    std::string out = "{\"Word\":";
    append_keys(out, db::word_fields);
    out += ",\"Topic\":";
    append_keys(out, db::topic_fields);
    out += ",\"Settings\":";
    append_keys(out, db::settings_fields);
    out += '}';
    return out;
}

}  // namespace velmor::dispatch
