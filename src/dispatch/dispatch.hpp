// Command dispatch: finds a page's command by its exact name in the command table, fetches the
// states it needs, reads its arguments, runs its body and settles the call's reply.
#pragma once

#include <string>
#include <string_view>

#include "dispatch/command_table.hpp"
#include "shell/app.hpp"
#include "shell/command_call.hpp"

namespace velmor::dispatch {

// "Command <name> not found": the shell's answer to a call that dispatch did not take.
std::string command_not_found_text(std::string_view name);

// Interface thread. Returns false for a name not in `table`, leaving the reply unsettled.
// Returns true otherwise: the call is answered before returning (a refusal, or a body that runs
// on the interface thread), or handed to a worker task that answers it later.
bool dispatch_command(const CommandTable& table, const shell::AppHandle& app,
                      shell::CommandCall call);

// Interface thread. Dispatch against the program's own table.
bool dispatch_command(const shell::AppHandle& app, shell::CommandCall call);

}  // namespace velmor::dispatch
