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
#include <optional>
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
        std::optional<std::string> refusal;

        std::tuple<std::shared_ptr<std::remove_cvref_t<States>>...> fetched;
        const auto fetch = [&]<std::size_t I>() {
            using State = std::remove_cvref_t<std::tuple_element_t<I, std::tuple<States...>>>;
            std::get<I>(fetched) = registry.get<State>();
            if (std::get<I>(fetched)) return true;
            refusal = shell::StateRegistry::missing_state_text(self.states[I].key, self.name);
            return false;
        };
        const bool all_states = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (fetch.template operator()<I>() && ...);
        }
        (std::index_sequence_for<States...>{});
        if (!all_states) return std::unexpected(std::move(*refusal));

        std::tuple<std::remove_cvref_t<Args>...> values;
        const auto read = [&]<std::size_t I>() {
            using Value = std::remove_cvref_t<std::tuple_element_t<I, std::tuple<Args...>>>;
            auto value = read_argument<Value>(self.name, args, self.arguments[I].key);
            if (!value) {
                refusal = std::move(value).error();
                return false;
            }
            std::get<I>(values) = std::move(*value);
            return true;
        };
        const bool all_arguments = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (read.template operator()<I>() && ...);
        }
        (std::index_sequence_for<Args...>{});
        if (!all_arguments) return std::unexpected(std::move(*refusal));

        return [&]<std::size_t... S, std::size_t... A>(std::index_sequence<S...>,
                                                       std::index_sequence<A...>) {
            return answer_of(std::invoke(body, *std::get<S>(fetched)..., std::get<A>(values)...));
        }
        (std::index_sequence_for<States...>{}, std::index_sequence_for<Args...>{});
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
