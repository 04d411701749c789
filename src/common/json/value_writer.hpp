// Writing a JSON value as the reader keeps it back as compact JSON text, in one canonical form.
#pragma once

#include <string>

#include "common/json/value.hpp"

namespace velmor::json {

// Appends `value` as compact JSON: an integer within 64 bits as its digits, any other number as
// the shortest text of its double, strings as given (only what JSON requires escaped), and object
// keys sorted byte-wise (the last of a repeated key counts).
void append_value(std::string& out, const JsonValue& value);

}  // namespace velmor::json
