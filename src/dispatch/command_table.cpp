// The program's commands: the store's eight rows, each built from the body it runs.
#include "dispatch/command_table.hpp"

#include "commands/account_commands.hpp"
#include "commands/store_commands.hpp"

namespace velmor::dispatch {

// Scans the rows in table order and returns the first exact match, so lookup time grows with the
// table's twelve rows (four account, eight store).
const CommandRow* CommandTable::find(std::string_view name) const {
    for (const auto& row : rows_) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

std::vector<CommandRow> store_command_rows() {
    // Every store row runs its body inside dispatch on the interface thread. None of them is
    // handed to the worker pool.
    constexpr auto on_interface = RunsOn::interface_thread;
    std::vector<CommandRow> rows;
    // The registry finds each state by the body's parameter type. "dbState" here and "state" in
    // the other rows therefore only change the key a missing-state refusal names.
    rows.push_back(command_row("add_word", on_interface, state_keys("dbState"),
                               argument_keys("word", "meaning", "topic"), commands::add_word));
    // The one argument, "params", is of kind get_words_params, so the object or array form is
    // accepted by extract_get_words_params.
    rows.push_back(command_row("get_words", on_interface, state_keys("state"),
                               argument_keys("params"), commands::get_words));
    rows.push_back(command_row("get_topics", on_interface, state_keys("state"), argument_keys(),
                               commands::get_topics));
    rows.push_back(command_row("update_word", on_interface, state_keys("state"),
                               argument_keys("id", "word", "meaning"), commands::update_word));
    rows.push_back(command_row("delete_word", on_interface, state_keys("state"),
                               argument_keys("id"), commands::delete_word));
    rows.push_back(command_row("toggle_topic", on_interface, state_keys("state"),
                               argument_keys("topic"), commands::toggle_topic));
    rows.push_back(command_row("get_settings", on_interface, state_keys("state"), argument_keys(),
                               commands::get_settings));
    // States are fetched in row order, so when both are missing the refusal names "state", not
    // "scheduler".
    rows.push_back(command_row("update_settings", on_interface, state_keys("state", "scheduler"),
                               argument_keys("intervalMinutes", "isActive"),
                               commands::update_settings));
    return rows;
}

std::vector<CommandRow> account_command_rows() {
    std::vector<CommandRow> rows;
    // On a worker task the whole call is handed to the pool, state fetches and argument reads
    // included; dispatch returns before the reply is settled.
    rows.push_back(command_row("login", RunsOn::worker_task,
                               state_keys("api", "tokens", "user", "signInWrites"),
                               argument_keys("email", "password"), commands::login));
    rows.push_back(command_row("logout", RunsOn::worker_task,
                               state_keys("tokens", "user", "signInWrites"), argument_keys(),
                               commands::logout));
    rows.push_back(command_row("get_user_data", RunsOn::interface_thread, state_keys("state"),
                               argument_keys(), commands::get_user_data));
    rows.push_back(command_row("get_pending_update", RunsOn::interface_thread, state_keys("state"),
                               argument_keys(), commands::get_pending_update));
    return rows;
}

const CommandTable& program_command_table() {
    // A function-local static is initialised once even under concurrent first calls. Every later
    // call returns the same table.
    static const CommandTable table([] {
        // Account rows come first, so find and the JSON listing see them before the store's eight
        // rows.
        auto rows = account_command_rows();
        auto store = store_command_rows();
        // Move iterators carry the runners and strings over instead of copying them.
        rows.insert(rows.end(), std::make_move_iterator(store.begin()),
                    std::make_move_iterator(store.end()));
        return rows;
    }());
    return table;
}

}  // namespace velmor::dispatch
