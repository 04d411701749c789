// The command table as data: for each command its exact name, the shared states it needs, the
// arguments it reads, where it runs and its body. Each row is built from its body's signature, so a
// row whose states or arguments do not fit its body does not compile. Dispatch reads the rows; it
// knows no command.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "dispatch/answer_json.hpp"
#include "dispatch/command_args.hpp"
#include "shell/command_call.hpp"
#include "shell/state_registry.hpp"

namespace velmor::dispatch {

// interface_thread: the body runs inside dispatch on the interface thread. worker_task: the whole
// call (state fetches and argument reads included) is handed to a task on the worker pool.
enum class RunsOn { interface_thread, worker_task };

// A shared state a command needs: found in the registry by the type of the body's parameter;
// `key` names it in refusals.
struct StateSlot {
    std::string key;
};

// An argument a command reads: the member `key` of the arguments object, of `kind` (the table's
// JSON listing names it, for the interface's check of its calls).
struct ArgSlot {
    std::string key;
    ArgKind kind;
};

// A call's answer: the success value as JSON text, or the error text the page receives.
using CommandAnswer = std::expected<std::string, std::string>;

struct CommandRow;

// Fetches the row's states and reads its arguments in row order, runs the body and writes its
// answer; the first state or argument that fails refuses the call and the body does not run.
// Runs on the thread the row names; only running out of memory throws.
using CommandRunner = std::function<CommandAnswer(
    const CommandRow& row, const shell::StateRegistry& states, const shell::CommandArgs& args)>;

struct CommandRow {
    std::string name;
    std::vector<StateSlot> states;
    std::vector<ArgSlot> arguments;
    RunsOn runs_on = RunsOn::interface_thread;
    CommandRunner run;
};

// The keys of a row's states and of its arguments, in the order the body takes them.
template <std::size_t N>
struct StateKeys {
    std::array<std::string_view, N> keys;
};
template <std::size_t N>
struct ArgumentKeys {
    std::array<std::string_view, N> keys;
};

template <typename... Keys>
constexpr StateKeys<sizeof...(Keys)> state_keys(Keys... keys) {
    return {{std::string_view(keys)...}};
}
template <typename... Keys>
constexpr ArgumentKeys<sizeof...(Keys)> argument_keys(Keys... keys) {
    return {{std::string_view(keys)...}};
}

namespace row_detail {

// The result and parameter types of a body: a function, a function pointer or an object with one
// const call operator (a lambda that is not mutable).
template <typename Body>
struct Signature : Signature<decltype(&Body::operator())> {};
template <typename R, typename... P>
struct Signature<R (*)(P...)> {
    using Result = R;
    using Params = std::tuple<P...>;
};
template <typename R, typename... P>
struct Signature<R (*)(P...) noexcept> : Signature<R (*)(P...)> {};
template <typename R, typename... P>
struct Signature<R(P...)> : Signature<R (*)(P...)> {};
template <typename C, typename R, typename... P>
struct Signature<R (C::*)(P...) const> : Signature<R (*)(P...)> {};
template <typename C, typename R, typename... P>
struct Signature<R (C::*)(P...) const noexcept> : Signature<R (*)(P...)> {};

template <typename... T>
struct Types {};

// The parameters from `First` on, `Count` of them.
template <typename Params, std::size_t First, typename Indices>
struct SliceOf;
template <typename Params, std::size_t First, std::size_t... I>
struct SliceOf<Params, First, std::index_sequence<I...>> {
    using Type = Types<std::tuple_element_t<First + I, Params>...>;
};
template <typename Params, std::size_t First, std::size_t Count>
using Slice = typename SliceOf<Params, First, std::make_index_sequence<Count>>::Type;

template <typename T>
struct IsExpected : std::false_type {};
template <typename T, typename E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

template <typename T>
concept Answer = requires(T value) {
    { answer_json(std::move(value)) } -> std::same_as<std::string>;
};

// A body's result as the page receives it: its error text unchanged, null for a success without
// a value, or the value's JSON.
template <typename Result>
CommandAnswer answer_of(Result result) {
    if constexpr (IsExpected<Result>::value) {
        static_assert(std::is_same_v<typename Result::error_type, std::string>,
                      "a body reports its failure as the error text the page receives");
        if (!result) return std::unexpected(std::move(result).error());
        if constexpr (std::is_void_v<typename Result::value_type>) {
            return std::string(null_json);
        } else {
            static_assert(Answer<typename Result::value_type>,
                          "the body's success value has no answer_json writer");
            return answer_json(std::move(*result));
        }
    } else {
        static_assert(Answer<Result>, "the body's result has no answer_json writer");
        return answer_json(std::move(result));
    }
}

template <typename State>
concept StateParameter = std::is_lvalue_reference_v<State>;

// One state of the row into its slot; counts it in `fetched` when the registry holds it.
template <typename State>
bool fetch_state(std::shared_ptr<State>& slot, const shell::StateRegistry& registry,
                 std::size_t& fetched) {
    slot = registry.get<State>();
    if (!slot) return false;
    ++fetched;
    return true;
}

// Fetches the row's states into `states`, in row order; the first one the registry lacks refuses
// the call.
template <typename... States>
std::expected<void, std::string> fetch_states(const CommandRow& row,
                                              const shell::StateRegistry& registry,
                                              std::tuple<std::shared_ptr<States>...>& states) {
    std::size_t fetched = 0;
    const bool all = std::apply(
        [&](auto&... slot) { return (fetch_state(slot, registry, fetched) && ...); }, states);
    if (all) return {};
    return std::unexpected(
        shell::StateRegistry::missing_state_text(row.states[fetched].key, row.name));
}

// One argument of the row into its slot, read in place (a secret is never copied on the way);
// counts it in `read` when it has the right kind, else keeps the refusal.
template <typename Value>
bool read_argument_into(Value& slot, const CommandRow& row, const shell::CommandArgs& args,
                        std::size_t& read, std::string& refusal) {
    auto value = read_argument<Value>(row.name, args, row.arguments[read].key);
    if (!value) {
        refusal = std::move(value).error();
        return false;
    }
    slot = std::move(*value);
    ++read;
    return true;
}

// Reads the row's arguments into `values`, in row order; the first that is missing or of the
// wrong kind refuses the call.
template <typename... Values>
std::expected<void, std::string> read_arguments(const CommandRow& row,
                                                const shell::CommandArgs& args,
                                                std::tuple<Values...>& values) {
    std::size_t read = 0;
    std::string refusal;
    const bool all = std::apply(
        [&](auto&... slot) { return (read_argument_into(slot, row, args, read, refusal) && ...); },
        values);
    if (all) return {};
    return std::unexpected(std::move(refusal));
}

// Runs the body with the fetched states and the read arguments and writes its answer.
template <typename Body, typename... States, typename... Values>
CommandAnswer call_body(const Body& body, const std::tuple<std::shared_ptr<States>...>& states,
                        std::tuple<Values...>& values) {
    return std::apply(
        [&](const auto&... state) {
            return std::apply(
                [&](auto&... value) { return answer_of(std::invoke(body, *state..., value...)); },
                values);
        },
        states);
}

template <typename Body, typename... States, typename... Args>
CommandRow make_row(std::string name, RunsOn runs_on,
                    const std::array<std::string_view, sizeof...(States)>& states,
                    const std::array<std::string_view, sizeof...(Args)>& arguments, Body body,
                    Types<States...> /*state parameters*/, Types<Args...> /*argument parameters*/) {
    static_assert((StateParameter<States> && ...),
                  "a body takes each of its states by reference (T& or const T&)");
    static_assert((ArgumentValue<std::remove_cvref_t<Args>> && ...),
                  "a body parameter for an argument must be of an argument kind");

    CommandRow row{std::move(name), {}, {}, runs_on, {}};
    for (const auto key : states) row.states.push_back({std::string(key)});
    constexpr std::array<ArgKind, sizeof...(Args)> kinds{
        ArgumentKind<std::remove_cvref_t<Args>>::kind...};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        row.arguments.push_back({std::string(arguments[i]), kinds[i]});
    }

    row.run = [body = std::move(body)](const CommandRow& self, const shell::StateRegistry& registry,
                                       const shell::CommandArgs& args) -> CommandAnswer {
        std::tuple<std::shared_ptr<std::remove_cvref_t<States>>...> fetched;
        if (auto all = fetch_states(self, registry, fetched); !all) {
            return std::unexpected(std::move(all).error());
        }
        std::tuple<std::remove_cvref_t<Args>...> values;
        if (auto all = read_arguments(self, args, values); !all) {
            return std::unexpected(std::move(all).error());
        }
        return call_body(body, fetched, values);
    };
    return row;
}

}  // namespace row_detail

// A row whose body takes its states (by reference, in the order of `states`) and then its
// arguments (each of an argument kind, in the order of `arguments`), and returns its answer: a
// value with an answer_json writer (a JsonText is sent as written, an empty optional as null), or
// a std::expected of one (void: null) with the error text the page receives. Any other body does
// not compile.
template <std::size_t S, std::size_t A, typename Body>
CommandRow command_row(std::string name, RunsOn runs_on, StateKeys<S> states,
                       ArgumentKeys<A> arguments, Body body) {
    using Signature = row_detail::Signature<std::remove_cvref_t<Body>>;
    using Params = typename Signature::Params;
    static_assert(std::tuple_size_v<Params> == S + A,
                  "the body takes one parameter for each state and argument of its row");
    return row_detail::make_row(std::move(name), runs_on, states.keys, arguments.keys,
                                std::move(body), row_detail::Slice<Params, 0, S>{},
                                row_detail::Slice<Params, S, A>{});
}

class CommandTable {
  public:
    explicit CommandTable(std::vector<CommandRow> rows) : rows_(std::move(rows)) {}

    // The row whose name equals `name` byte for byte, or null. Any thread.
    const CommandRow* find(std::string_view name) const;
    // Every row in table order. Any thread.
    const std::vector<CommandRow>& rows() const { return rows_; }

  private:
    std::vector<CommandRow> rows_;
};

// The eight commands of the vocabulary store.
std::vector<CommandRow> store_command_rows();
// The account commands and the pending-update query.
std::vector<CommandRow> account_command_rows();

// The program's table, built once on first use and never changed. Any thread.
const CommandTable& program_command_table();

}  // namespace velmor::dispatch
