// What the built interface must consist of, and which of its files are the script modules.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace velmor::embed {

// Succeeds only when `names` (relative paths) are exactly the interface's files: the two pages,
// the logo, two style sheets and three script modules whose names carry an 8-character hash.
// The error lists every unexpected, missing and doubled file.
std::expected<void, std::string> check_interface_files(const std::vector<std::string>& names);

// The indices of the script modules (".js") in `names`, ordered About module, shared module,
// main module, then any other script by name.
std::vector<std::size_t> script_module_order(const std::vector<std::string>& names);

}  // namespace velmor::embed
