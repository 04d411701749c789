// The program's commands: the store's eight rows, each tying a body to its states and arguments.
#include "lib/command_table.hpp"

#include "commands/store_commands.hpp"
#include "db/word_list_json.hpp"
#include "lib/answer_json.hpp"
#include "scheduler/wake_channel.hpp"

namespace velmor::lib {

namespace {

using commands::DbState;
using scheduler::SchedulerHandle;

// Success becomes the JSON text null for the page; an error text is passed on unchanged.
CommandAnswer null_answer(const std::expected<void, std::string>& result) {
    if (!result) return std::unexpected(result.error());
    return std::string(null_json);
}

// The success value written by `write`, or the error text unchanged.
template <typename T, typename Write>
CommandAnswer json_answer(const std::expected<T, std::string>& result, Write write) {
    // An error skips the writer entirely; only a success value is turned into JSON.
    if (!result) return std::unexpected(result.error());
    return write(*result);
}

}  // namespace

// Linear scan in row order with an exact comparison; if two rows share a name, the first one wins.
const CommandRow* CommandTable::find(std::string_view name) const {
    for (const auto& row : rows_) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

std::vector<CommandRow> store_command_rows() {
    std::vector<CommandRow> rows;
    // The state key here differs from the other rows, but a key only names the state in refusals;
    // lookup goes by type.
    rows.push_back({"add_word",
                    {state_slot<DbState>("dbState")},
                    {{"word", ArgKind::text}, {"meaning", ArgKind::text}, {"topic", ArgKind::text}},
                    RunsOn::interface_thread,
                    [](const CommandInputs& in) {
                        // Indices follow the row's slot order: state 0 is the only state slot, and
                        // text 0, 1 and 2 are word, meaning and topic.
                        return null_answer(commands::add_word(in.state<DbState>(0), in.text(0),
                                                              in.text(1), in.text(2)));
                    }});
    rows.push_back({"get_words",
                    {state_slot<DbState>("state")},
                    {{"params", ArgKind::get_words_params}},
                    RunsOn::interface_thread,
                    [](const CommandInputs& in) -> CommandAnswer {
                        // Written straight from the rows: a long list is one pass, no records.
                        auto lock = in.state<DbState>(0).lock();
                        // A failed lock becomes the page's error text before anything is read.
                        if (!lock) return std::unexpected(lock.error());
                        return db::db_get_words_json(**lock, in.get_words_params(0));
                    }});
    rows.push_back({"get_topics",
                    {state_slot<DbState>("state")},
                    {},
                    RunsOn::interface_thread,
                    [](const CommandInputs& in) {
                        // topics_json is the writer applied to the topic list on success.
                        return json_answer(commands::get_topics(in.state<DbState>(0)), topics_json);
                    }});
    rows.push_back({"update_word",
                    {state_slot<DbState>("state")},
                    {{"id", ArgKind::integer}, {"word", ArgKind::text}, {"meaning", ArgKind::text}},
                    RunsOn::interface_thread,
                    [](const CommandInputs& in) {
                        return null_answer(commands::update_word(
                            in.state<DbState>(0), in.integer(0), in.text(1), in.text(2)));
                    }});
    rows.push_back({"delete_word",
                    {state_slot<DbState>("state")},
                    {{"id", ArgKind::integer}},
                    RunsOn::interface_thread,
                    [](const CommandInputs& in) {
                        return null_answer(
                            commands::delete_word(in.state<DbState>(0), in.integer(0)));
                    }});
    rows.push_back({"toggle_topic",
                    {state_slot<DbState>("state")},
                    {{"topic", ArgKind::text}},
                    RunsOn::interface_thread,
                    [](const CommandInputs& in) {
                        // The toggled flag comes back to the page as JSON true or false.
                        return json_answer(commands::toggle_topic(in.state<DbState>(0), in.text(0)),
                                           bool_json);
                    }});
    rows.push_back({"get_settings",
                    {state_slot<DbState>("state")},
                    {},
                    RunsOn::interface_thread,
                    [](const CommandInputs& in) {
                        return json_answer(commands::get_settings(in.state<DbState>(0)),
                                           settings_json);
                    }});
    rows.push_back({"update_settings",
                    {state_slot<DbState>("state"), state_slot<SchedulerHandle>("scheduler")},
                    {{"intervalMinutes", ArgKind::integer}, {"isActive", ArgKind::boolean}},
                    RunsOn::interface_thread,
                    [](const CommandInputs& in) {
                        // Index 1 must name SchedulerHandle because it is the second state slot;
                        // swapping the slots would trip the type assert in CommandInputs::state.
                        return null_answer(commands::update_settings(in.state<DbState>(0),
                                                                     in.state<SchedulerHandle>(1),
                                                                     in.integer(0), in.boolean(1)));
                    }});
    // Row order is the order that find scans and that command_table_json lists.
    return rows;
}

const CommandTable& program_command_table() {
    // A function-local static is initialised once, even when several threads call this at the same
    // time.
    static const CommandTable table(store_command_rows());
    return table;
}

}  // namespace velmor::lib
