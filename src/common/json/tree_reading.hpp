// A whole JSON text into nlohmann's tree through the strict pull reader, for texts that may carry a
// secret: every string is copied once into a buffer of its own length, where nlohmann's lexer
// grows a token buffer byte by byte and frees what it outgrows as it was.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace velmor::json {

// Any thread. The tree nlohmann::json::parse builds from `text`, and none where it finds no JSON:
// an integer as unsigned or signed while it fits, any other number as the nearest double (none
// beyond the double range), the last of a repeated key kept, nesting as deep as it goes, a
// leading byte order mark skipped, the text ending at a NUL byte. Nothing read from a refused text
// is left unwiped.
std::optional<nlohmann::json> read_json_tree(std::string_view text);

}  // namespace velmor::json
