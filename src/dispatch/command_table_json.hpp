// The command table as the interface's tests read it: each command's name and its arguments'
// keys and kinds, in table order, as JSON text (written at build time into the build tree).
#pragma once

#include <string>

#include "dispatch/command_table.hpp"

namespace velmor::dispatch {

// [{"name":"add_word","arguments":[{"key":"word","kind":"text"},...]},...], rows and arguments in
// table order, each kind by its arg_kind_name. Any thread.
std::string command_table_json(const CommandTable& table);

}  // namespace velmor::dispatch
