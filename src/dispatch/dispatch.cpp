// Dispatch of one call: states first, then arguments, each in table order; the first failure
// refuses the call and the body does not run.
#include "dispatch/dispatch.hpp"

#include <exception>
#include <memory>
#include <variant>

#include "common/json/arguments.hpp"

namespace velmor::dispatch {

namespace {

// Runs on the thread the row names. Settles the reply on every path.
void run_call(const CommandRow& row, const shell::AppHandle& app, shell::CommandCall& call) {
    try {
        auto answer = row.run(row, app.states(), call.args);
        if (answer) {
            call.reply.resolve_text(std::move(*answer));
        } else {
            call.reply.reject(answer.error());
        }
    } catch (const std::exception& failure) {
        // Bodies report failures as values; this only keeps an unexpected throw (out of memory)
        // from leaving the page waiting forever or escaping into the event loop or a worker.
        call.reply.reject("command `" + row.name + "` failed: " + failure.what());
    } catch (...) {
        call.reply.reject("command `" + row.name + "` failed");
    }
    // The body has read what it needs; a password must not stay behind in the freed tree.
    if (auto* args = std::get_if<nlohmann::json>(&call.args)) json::wipe_strings(*args);
}

}  // namespace

std::string command_not_found_text(std::string_view name) {
    std::string text = "Command ";
    text.append(name).append(" not found");
    return text;
}

bool dispatch_command(const CommandTable& table, const shell::AppHandle& app,
                      shell::CommandCall call) {
    const CommandRow* row = table.find(call.name);
    if (row == nullptr) return false;
    if (row->runs_on == RunsOn::interface_thread) {
        run_call(*row, app, call);
        return true;
    }
    // The task owns copies of the row and the call, so neither depends on the table's lifetime;
    // the call sits behind a shared pointer because tasks must be copyable and replies are not.
    auto shared_call = std::make_shared<shell::CommandCall>(std::move(call));
    app.spawn([row = *row, app, shared_call] { run_call(row, app, *shared_call); });
    return true;
}

bool dispatch_command(const shell::AppHandle& app, shell::CommandCall call) {
    return dispatch_command(program_command_table(), app, std::move(call));
}

}  // namespace velmor::dispatch
