// Writing the command table's names, argument keys and kinds as JSON text.
#include "dispatch/command_table_json.hpp"

#include <cstddef>

#include "dispatch/answer_json.hpp"

namespace velmor::dispatch {

std::string command_table_json(const CommandTable& table) {
    std::string out = "[";
    for (const auto& row : table.rows()) {
        if (out.size() > 1) out += ',';
        out += "{\"name\":";
        append_json_string(out, row.name);
        out += ",\"arguments\":[";
        for (std::size_t i = 0; i < row.arguments.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"key\":";
            append_json_string(out, row.arguments[i].key);
            out += ",\"kind\":";
            append_json_string(out, arg_kind_name(row.arguments[i].kind));
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    return out;
}

}  // namespace velmor::dispatch
