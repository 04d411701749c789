// JSON text ready to go to a page: an answer a command already wrote, and a tree written as text
// that never throws on invalid UTF-8 (such bytes become U+FFFD) and, spliced into script, is
// always one complete literal.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velmor::json {

// An answer already written as JSON text; a body returns it when it writes its own answer.
struct JsonText {
    std::string text;
};

// Any thread.
inline std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmor::json
