// The command table as data: for each command its exact name, the shared states it needs, the
// arguments it reads, where it runs and its body. Dispatch reads the rows; it knows no command.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "db/records.hpp"
#include "lib/command_args.hpp"
#include "shell/state_registry.hpp"

namespace velmor::lib {

// interface_thread: the body runs inside dispatch on the interface thread. worker_task: the whole
// call (state fetches and argument reads included) is handed to a task on the worker pool.
enum class RunsOn { interface_thread, worker_task };

// A shared state a command needs: found in the registry by type; `key` names it in refusals.
struct StateSlot {
    std::string key;
    std::type_index type;
    std::shared_ptr<void> (*fetch)(const shell::StateRegistry& states);
};

template <typename T>
StateSlot state_slot(std::string key) {
    return {std::move(key), std::type_index(typeid(T)),
            [](const shell::StateRegistry& states) -> std::shared_ptr<void> {
                return states.get<T>();
            }};
}

// An argument a command reads: the member `key` of the arguments object, of `kind`.
struct ArgSlot {
    std::string key;
    ArgKind kind;
};

// What a body receives: the fetched states and the read arguments, each in its row's order.
class CommandInputs {
  public:
    void add_state(std::type_index type, std::shared_ptr<void> value) {
        states_.push_back({type, std::move(value)});
    }
    void add_argument(ArgValue value) { arguments_.push_back(std::move(value)); }

    // The state in slot `index`; T must be the type its slot names.
    template <typename T>
    T& state(std::size_t index) const {
        assert(states_.at(index).type == std::type_index(typeid(T)));
        return *static_cast<T*>(states_.at(index).value.get());
    }
    // The argument in slot `index`; the accessor must match the kind its slot names.
    const std::string& text(std::size_t index) const {
        return std::get<std::string>(arguments_.at(index));
    }
    std::int64_t integer(std::size_t index) const {
        return std::get<std::int64_t>(arguments_.at(index));
    }
    bool boolean(std::size_t index) const { return std::get<bool>(arguments_.at(index)); }
    const db::GetWordsParams& get_words_params(std::size_t index) const {
        return std::get<db::GetWordsParams>(arguments_.at(index));
    }

  private:
    struct FetchedState {
        std::type_index type;
        std::shared_ptr<void> value;
    };
    std::vector<FetchedState> states_;
    std::vector<ArgValue> arguments_;
};

// A body's answer: the success value as JSON text, or the error text the page receives.
using CommandAnswer = std::expected<std::string, std::string>;
// Runs on the thread its row names; must not throw.
using CommandBody = std::function<CommandAnswer(const CommandInputs& inputs)>;

struct CommandRow {
    std::string name;
    std::vector<StateSlot> states;
    std::vector<ArgSlot> arguments;
    RunsOn runs_on = RunsOn::interface_thread;
    CommandBody body;
};

class CommandTable {
  public:
    explicit CommandTable(std::vector<CommandRow> rows) : rows_(std::move(rows)) {}

    // The row whose name equals `name` byte for byte, or null. Any thread.
    const CommandRow* find(std::string_view name) const;
    const std::vector<CommandRow>& rows() const { return rows_; }

  private:
    std::vector<CommandRow> rows_;
};

// The eight commands of the vocabulary store.
std::vector<CommandRow> store_command_rows();

// The program's table, built once on first use and never changed. Any thread.
const CommandTable& program_command_table();

}  // namespace velmor::lib
