// The program's commands: the store's eight rows, each built from the body it runs.
#include "lib/command_table.hpp"

#include "commands/store_commands.hpp"

namespace velmor::lib {

const CommandRow* CommandTable::find(std::string_view name) const {
    for (const auto& row : rows_) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

std::vector<CommandRow> store_command_rows() {
    constexpr auto on_interface = RunsOn::interface_thread;
    std::vector<CommandRow> rows;
    rows.push_back(command_row("add_word", on_interface, state_keys("dbState"),
                               argument_keys("word", "meaning", "topic"), commands::add_word));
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
    rows.push_back(command_row("update_settings", on_interface, state_keys("state", "scheduler"),
                               argument_keys("intervalMinutes", "isActive"),
                               commands::update_settings));
    return rows;
}

const CommandTable& program_command_table() {
    static const CommandTable table(store_command_rows());
    return table;
}

}  // namespace velmor::lib
