// Writing JSON text that is safe to send to a page: never throws on invalid UTF-8 (such bytes
// become U+FFFD) and, spliced into script, is always one complete literal.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velmor::shell {

// Any thread.
inline std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmor::shell
