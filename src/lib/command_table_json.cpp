// Writing the command table's names, argument keys and kinds as JSON text.
#include "lib/command_table_json.hpp"

#include <cstddef>

#include "common/json/string_writer.hpp"

namespace velmor::lib {

std::string command_table_json(const CommandTable& table) {
    std::string out = "[";
    for (const auto& row : table.rows()) {
        // Once anything follows the opening bracket, every later row is preceded by a comma: "["
        // then "[{…}" then "[{…},{…}".
        if (out.size() > 1) out += ',';
        out += "{\"name\":";
        json::append_string(out, row.name, json::mended);
        out += ",\"arguments\":[";
        for (std::size_t i = 0; i < row.arguments.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"key\":";
            json::append_string(out, row.arguments[i].key, json::mended);
            out += ",\"kind\":";
            // The kind is written as its name from arg_kind_name, as a JSON string.
            json::append_string(out, arg_kind_name(row.arguments[i].kind), json::mended);
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    return out;
}

}  // namespace velmor::lib
