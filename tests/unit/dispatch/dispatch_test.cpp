// Dispatch against a real SQLite file: names, refusal texts, answers, and the worker-task path.
#include "dispatch/dispatch.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commands/store_commands.hpp"
#include "db/store.hpp"
#include "scheduler/scheduler.hpp"
#include "temp_folder.hpp"

namespace velmor::dispatch {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto answer_timeout = 30s;

// What became of one call's reply, filled in by its sink on whichever thread settled it.
class Outcome {
  public:
    void settle(bool ok, std::string text) {
        {
            std::lock_guard guard(mutex_);
            ok_ = ok;
            text_ = std::move(text);
            settled_ = true;
        }
        changed_.notify_all();
    }
    // Waits (generously) for the reply; false when it never came.
    bool wait() {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, answer_timeout, [this] { return settled_; });
    }
    bool settled() {
        std::lock_guard guard(mutex_);
        return settled_;
    }
    bool ok() {
        std::lock_guard guard(mutex_);
        return ok_;
    }
    std::string text() {
        std::lock_guard guard(mutex_);
        return text_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool settled_ = false;
    bool ok_ = false;
    std::string text_;
};

shell::CommandCall make_call(std::string name, shell::CommandArgs args,
                             const std::shared_ptr<Outcome>& outcome) {
    auto target = std::make_shared<shell::ReplyTarget>(
        [outcome](bool ok, std::string text) { outcome->settle(ok, std::move(text)); });
    return {std::move(name), std::move(args), shell::Reply(std::move(target))};
}

// An application handle whose registry holds the store's states on a fresh database file.
class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto connection = db::open_database((folder_.path() / "velmor.db").string());
        ASSERT_TRUE(connection.has_value()) << connection.error();
        ASSERT_TRUE(db::db_init_schema(*connection).has_value());
        db_state_ = std::make_shared<db::DbState>(std::move(*connection));
        wake_channel_ = std::make_shared<scheduler::WakeChannel>();
        core_ = std::make_shared<shell::AppCore>();
        core_->identifier = "com.velmor.app";
    }

    void TearDown() override {
        // A worker task keeps a copy of the handle until its closure is destroyed, just after it
        // answered; the pool inside the core must not be destroyed from one of its own workers.
        const auto deadline = std::chrono::steady_clock::now() + answer_timeout;
        while (core_.use_count() > 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    }

    void register_store_states() {
        core_->states.manage(db_state_);
        core_->states.manage(std::make_shared<scheduler::SchedulerHandle>(
            scheduler::SchedulerHandle(wake_channel_)));
    }

    shell::AppHandle app() const { return shell::AppHandle(core_); }

    struct Result {
        bool handled;
        std::shared_ptr<Outcome> outcome;
    };

    Result call(const std::string& name, shell::CommandArgs args) {
        auto outcome = std::make_shared<Outcome>();
        bool handled = dispatch_command(app(), make_call(name, std::move(args), outcome));
        return {handled, outcome};
    }
    Result call(const std::string& name, const char* json_args) {
        return call(name, shell::CommandArgs(json::parse(json_args)));
    }

    // The answer's JSON text of a call that must succeed.
    std::string answer(const std::string& name, const char* json_args) {
        auto result = call(name, json_args);
        EXPECT_TRUE(result.handled);
        EXPECT_TRUE(result.outcome->settled());
        EXPECT_TRUE(result.outcome->ok()) << name << ": " << result.outcome->text();
        return result.outcome->text();
    }

    std::int64_t count_rows(const char* table) {
        auto lock = db_state_->lock();
        EXPECT_TRUE(lock.has_value());
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        EXPECT_EQ(sqlite3_prepare_v2((*lock)->get(), sql.c_str(), -1, &statement, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
        const std::int64_t count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return count;
    }

    test_support::TempFolder folder_{"velmor-dispatch"};
    std::shared_ptr<db::DbState> db_state_;
    std::shared_ptr<scheduler::WakeChannel> wake_channel_;
    std::shared_ptr<shell::AppCore> core_;
};

TEST_F(DispatchTest, LeavesNamesOutsideTheTableToTheShellUnanswered) {
    register_store_states();
    const std::vector<std::string> names = {
        "Add_Word",
        "addword",
        "add_word ",
        " add_word",
        "add_wor",
        "add_words",
        "ADD_WORD",
        "get_word",
        "",
        "plugin:event|listen",
        std::string("add_word\0", 9),
    };
    for (const auto& name : names) {
        SCOPED_TRACE("name '" + name + "'");
        auto result = call(name, R"({"word":"a","meaning":"b","topic":"c"})");
        EXPECT_FALSE(result.handled);
        EXPECT_FALSE(result.outcome->settled());
    }
    EXPECT_EQ(count_rows("words"), 0);
    EXPECT_EQ(command_not_found_text("Add_Word"), "Command Add_Word not found");
    EXPECT_EQ(command_not_found_text("add_word "), "Command add_word  not found");
}

struct RefusalCase {
    const char* command;
    std::optional<const char*> json_args;  // none: a bytes payload
    std::string refusal;
};

TEST_F(DispatchTest, RefusesUnreadableArgumentsWithoutRunningTheBody) {
    register_store_states();
    ASSERT_EQ(answer("add_word", R"({"word":"run","meaning":"to move","topic":"Verbs"})"), "null");

    const std::string params = "invalid args `params` for command `get_words`: ";
    const std::string id = "invalid args `id` for command `delete_word`: ";
    const std::vector<RefusalCase> cases = {
        {"add_word", std::nullopt,
         "invalid args `word` for command `add_word`: command add_word expected a value for key "
         "word but the IPC call used a bytes payload"},
        {"add_word", "{}",
         "invalid args `word` for command `add_word`: command add_word missing required key word"},
        {"add_word", "null",
         "invalid args `word` for command `add_word`: command add_word missing required key word"},
        {"add_word", R"(["run","to move","Verbs"])",
         "invalid args `word` for command `add_word`: command add_word missing required key word"},
        {"add_word", R"({"Word":"run","meaning":"to move","topic":"Verbs"})",
         "invalid args `word` for command `add_word`: command add_word missing required key word"},
        {"add_word", R"({"word":null,"meaning":"to move","topic":"Verbs"})",
         "invalid args `word` for command `add_word`: invalid type: null, expected a string"},
        {"add_word", R"({"word":"run","meaning":"to move","topic":5})",
         "invalid args `topic` for command `add_word`: invalid type: integer `5`, expected a "
         "string"},
        {"add_word", R"({"word":"run","topic":"Verbs"})",
         "invalid args `meaning` for command `add_word`: command add_word missing required key "
         "meaning"},

        {"get_words", "{}",
         "invalid args `params` for command `get_words`: command get_words missing required key "
         "params"},
        {"get_words", std::nullopt,
         "invalid args `params` for command `get_words`: command get_words expected a value for "
         "key params but the IPC call used a bytes payload"},
        {"get_words", R"({"params":{"topicId":1,"sortField":"word"}})",
         params + "missing field `sortDirection`"},
        {"get_words", R"({"params":{"topicId":1.5,"sortField":"word","sortDirection":"asc"}})",
         params + "invalid type: floating point `1.5`, expected i64"},
        {"get_words", R"({"params":{"topicId":"1","sortField":"word","sortDirection":"asc"}})",
         params + R"(invalid type: string "1", expected i64)"},
        {"get_words",
         R"({"params":{"topicId":9223372036854775808,"sortField":"word","sortDirection":"asc"}})",
         params + "invalid value: integer `9223372036854775808`, expected i64"},
        {"get_words", R"({"params":[1,"word"]})",
         params + "invalid length 2, expected struct GetWordsParams with 4 elements"},
        {"get_words", R"({"params":[1,"word","asc",null,"x"]})",
         params + "invalid length 5, expected fewer elements in array"},
        {"get_words", R"({"params":"all"})",
         params + R"(invalid type: string "all", expected struct GetWordsParams)"},
        {"get_words", R"({"params":null})",
         params + "invalid type: null, expected struct GetWordsParams"},

        {"delete_word", R"({"id":"5"})", id + R"(invalid type: string "5", expected i64)"},
        {"delete_word", R"({"id":5.5})", id + "invalid type: floating point `5.5`, expected i64"},
        {"delete_word", R"({"id":1.0})", id + "invalid type: floating point `1.0`, expected i64"},
        {"delete_word", R"({"id":1e0})", id + "invalid type: floating point `1.0`, expected i64"},
        {"delete_word", R"({"id":9223372036854775808})",
         id + "invalid value: integer `9223372036854775808`, expected i64"},
        {"delete_word", R"({"id":true})", id + "invalid type: boolean `true`, expected i64"},
        {"delete_word", R"({"id":null})", id + "invalid type: null, expected i64"},
        {"delete_word", R"({"id":[1]})", id + "invalid type: array, expected i64"},

        {"update_word", R"({"id":1})",
         "invalid args `word` for command `update_word`: command update_word missing required key "
         "word"},
        {"update_word", R"({"id":"1","meaning":"m"})",
         "invalid args `id` for command `update_word`: invalid type: string \"1\", expected i64"},
        {"update_word", R"({"id":1,"word":"w","meaning":false})",
         "invalid args `meaning` for command `update_word`: invalid type: boolean `false`, "
         "expected a string"},

        {"toggle_topic", R"({"name":"Verbs"})",
         "invalid args `topic` for command `toggle_topic`: command toggle_topic missing required "
         "key topic"},
        {"toggle_topic", R"({"topic":["Verbs"]})",
         "invalid args `topic` for command `toggle_topic`: invalid type: array, expected a "
         "string"},

        {"update_settings", R"({"intervalMinutes":30,"isActive":1})",
         "invalid args `isActive` for command `update_settings`: invalid type: integer `1`, "
         "expected a boolean"},
        {"update_settings", R"({"intervalMinutes":30,"isActive":"true"})",
         "invalid args `isActive` for command `update_settings`: invalid type: string \"true\", "
         "expected a boolean"},
        {"update_settings", R"({"interval_minutes":30,"isActive":1})",
         "invalid args `intervalMinutes` for command `update_settings`: command update_settings "
         "missing required key intervalMinutes"},
        {"update_settings", R"({"intervalMinutes":30.5,"isActive":true})",
         "invalid args `intervalMinutes` for command `update_settings`: invalid type: floating "
         "point `30.5`, expected i64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.json_args.value_or("<bytes>"));
        shell::CommandArgs args = std::vector<std::uint8_t>{'{', '}'};
        if (c.json_args) args = json::parse(*c.json_args);
        auto result = call(c.command, std::move(args));
        EXPECT_TRUE(result.handled);
        ASSERT_TRUE(result.outcome->settled());
        EXPECT_FALSE(result.outcome->ok());
        EXPECT_EQ(result.outcome->text(), c.refusal);
    }

    // No refused call touched the store.
    EXPECT_EQ(count_rows("words"), 1);
    EXPECT_EQ(count_rows("topics"), 1);
    EXPECT_EQ(answer("get_topics", "{}"), R"([{"id":1,"topic":"Verbs","is_active":false}])");
    EXPECT_EQ(answer("get_settings", "{}"), R"({"id":1,"interval_minutes":60,"is_active":false})");
    EXPECT_FALSE(wake_channel_->try_receive());
}

TEST_F(DispatchTest, RefusesACallWhoseStateIsNotRegisteredBeforeReadingArguments) {
    struct Case {
        const char* command;
        const char* json_args;
        std::string refusal;
    };
    const std::vector<Case> without_any_state = {
        {"add_word", "{}", "state `dbState` needed by command `add_word` is not registered"},
        {"get_words", R"({"params":7})",
         "state `state` needed by command `get_words` is not registered"},
        {"get_topics", "{}", "state `state` needed by command `get_topics` is not registered"},
        {"update_settings", R"({"intervalMinutes":30,"isActive":false})",
         "state `state` needed by command `update_settings` is not registered"},
    };
    for (const auto& c : without_any_state) {
        SCOPED_TRACE(c.command);
        auto result = call(c.command, c.json_args);
        EXPECT_TRUE(result.handled);
        ASSERT_TRUE(result.outcome->settled());
        EXPECT_FALSE(result.outcome->ok());
        EXPECT_EQ(result.outcome->text(), c.refusal);
    }

    // With the connection but without the reminder thread's handle, the second state is missing
    // and the settings stay as they were.
    core_->states.manage(db_state_);
    auto result = call("update_settings", R"({"intervalMinutes":30,"isActive":true})");
    ASSERT_TRUE(result.outcome->settled());
    EXPECT_EQ(result.outcome->text(),
              "state `scheduler` needed by command `update_settings` is not registered");
    EXPECT_EQ(answer("get_settings", "{}"), R"({"id":1,"interval_minutes":60,"is_active":false})");
}

TEST_F(DispatchTest, RunsAcceptedCallsAgainstTheStoreAndAnswersJsonText) {
    register_store_states();
    EXPECT_EQ(answer("get_settings", "{}"), R"({"id":1,"interval_minutes":60,"is_active":false})");
    EXPECT_EQ(answer("get_topics", "{}"), "[]");
    EXPECT_EQ(answer("add_word",
                     R"({"topic":"Verbs","meaning":"to move \"fast\"","word":"run","extra":[1]})"),
              "null");
    EXPECT_EQ(answer("add_word", R"({"word":"apple","meaning":"a fruit","topic":"Food"})"), "null");
    EXPECT_EQ(answer("add_word", R"({"word":"","meaning":"","topic":"Verbs"})"), "null");
    EXPECT_EQ(answer("get_topics", "{}"), R"([{"id":2,"topic":"Food","is_active":false},)"
                                          R"({"id":1,"topic":"Verbs","is_active":false}])");
    EXPECT_EQ(answer("toggle_topic", R"({"topic":"Verbs"})"), "true");
    EXPECT_EQ(answer("toggle_topic", R"({"topic":"verbs"})"), "false");
    EXPECT_EQ(answer("get_topics", "{}"), R"([{"id":2,"topic":"Food","is_active":false},)"
                                          R"({"id":1,"topic":"Verbs","is_active":true}])");

    auto words = json::parse(answer(
        "get_words", R"({"params":{"topicId":1,"sortField":"word","sortDirection":"desc"}})"));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0]["word"], "run");
    EXPECT_EQ(words[0]["meaning"], "to move \"fast\"");
    EXPECT_EQ(words[0]["topic"], "Verbs");
    EXPECT_EQ(words[0]["times_shown"], 0);
    EXPECT_TRUE(words[0]["last_shown"].is_null());
    EXPECT_TRUE(words[0]["created_at"].is_string());
    EXPECT_EQ(words[1]["word"], "");
    const std::int64_t run_id = words[0]["id"];

    EXPECT_EQ(answer("update_word", R"({"id":1,"word":"walk","meaning":"to move slowly"})"),
              "null");
    // The array form, with a search text, and members the command does not name.
    words = json::parse(answer("get_words", R"({"params":[1,"word","asc","al"],"search":"x"})"));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]["word"], "walk");
    EXPECT_EQ(words[0]["id"], run_id);

    EXPECT_EQ(answer("delete_word", R"({"id":1})"), "null");
    EXPECT_EQ(answer("delete_word", R"({"id":9223372036854775807})"), "null");
    EXPECT_EQ(count_rows("words"), 2);

    EXPECT_EQ(answer("update_settings",
                     R"({"intervalMinutes":30,"isActive":false,"interval_minutes":99})"),
              "null");
    EXPECT_TRUE(wake_channel_->try_receive());
    EXPECT_EQ(answer("get_settings", "{}"), R"({"id":1,"interval_minutes":30,"is_active":false})");
    EXPECT_EQ(
        answer("update_settings", R"({"intervalMinutes":-9223372036854775808,"isActive":true})"),
        "null");
    EXPECT_EQ(answer("get_settings", "{}"),
              R"({"id":1,"interval_minutes":-9223372036854775808,"is_active":true})");
}

TEST_F(DispatchTest, CommandsWithoutArgumentsReadNothingFromTheCall) {
    register_store_states();
    const std::vector<shell::CommandArgs> payloads = {std::vector<std::uint8_t>{1, 2, 3},
                                                      json(nullptr), json::array({1}), json("x")};
    for (const auto& payload : payloads) {
        auto topics = call("get_topics", payload);
        ASSERT_TRUE(topics.outcome->settled());
        EXPECT_EQ(topics.outcome->text(), "[]");
        auto settings = call("get_settings", payload);
        ASSERT_TRUE(settings.outcome->settled());
        EXPECT_TRUE(settings.outcome->ok());
    }
}

TEST_F(DispatchTest, AnswersWordsWithTextsNeedingEscapesAsValidJson) {
    register_store_states();
    ASSERT_EQ(answer("add_word",
                     R"({"word":"tab\there","meaning":"quote \" back \\ nl \n \u0001 é 日本 😀",)"
                     R"("topic":"T"})"),
              "null");
    const std::string text =
        answer("get_words", R"({"params":{"topicId":1,"sortField":"word","sortDirection":"asc"}})");
    EXPECT_NE(text.find(R"("word":"tab\u0009here","meaning":"quote \" back \\ nl \u000a )"
                        R"(\u0001 é 日本 😀","topic":"T","times_shown":0,"last_shown":null,)"
                        R"("created_at":")"),
              std::string::npos)
        << text;
    auto words = json::parse(text);
    EXPECT_EQ(words[0]["meaning"], "quote \" back \\ nl \n \x01 é 日本 😀");
}

TEST_F(DispatchTest, PassesABodysErrorTextThroughUnchanged) {
    register_store_states();
    db_state_->poison();
    const std::vector<std::pair<const char*, const char*>> calls = {
        {"add_word", R"({"word":"a","meaning":"b","topic":"c"})"},
        {"get_words", R"({"params":{"topicId":1,"sortField":"word","sortDirection":"asc"}})"},
        {"get_topics", "{}"},
        {"update_word", R"({"id":1,"word":"a","meaning":"b"})"},
        {"delete_word", R"({"id":1})"},
        {"toggle_topic", R"({"topic":"c"})"},
        {"get_settings", "{}"},
        {"update_settings", R"({"intervalMinutes":5,"isActive":true})"},
    };
    for (const auto& [command, args] : calls) {
        SCOPED_TRACE(command);
        auto result = call(command, args);
        EXPECT_TRUE(result.handled);
        ASSERT_TRUE(result.outcome->settled());
        EXPECT_FALSE(result.outcome->ok());
        EXPECT_EQ(result.outcome->text(), "poisoned lock: another task failed inside");
    }
    EXPECT_FALSE(wake_channel_->try_receive());
}

// A state of a test-only command.
struct Greeting {
    std::string salutation;
};

// Lets a test hold a worker's body until it has checked what happens meanwhile.
class Gate {
  public:
    void open() {
        {
            std::lock_guard guard(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, answer_timeout, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

CommandRow greeting_row(RunsOn runs_on, const std::shared_ptr<Gate>& gate,
                        const std::shared_ptr<std::thread::id>& body_thread) {
    return command_row(
        "greet", runs_on, state_keys("greeting"), argument_keys("name", "times"),
        [gate, body_thread](const Greeting& greeting, const std::string& name, std::int64_t times)
            -> std::expected<velmor::json::JsonText, std::string> {
            *body_thread = std::this_thread::get_id();
            if (gate && !gate->wait()) return std::unexpected(std::string("gate stayed shut"));
            if (times < 0) return std::unexpected(std::string("negative times"));
            std::string text;
            for (std::int64_t i = 0; i < times; ++i) text += greeting.salutation + " " + name + ";";
            return velmor::json::JsonText{json(text).dump()};
        });
}

TEST_F(DispatchTest, HandsWorkerCommandsToATaskThatAnswersLater) {
    core_->states.manage(std::make_shared<Greeting>(Greeting{"hello"}));
    auto gate = std::make_shared<Gate>();
    auto body_thread = std::make_shared<std::thread::id>();
    auto outcome = std::make_shared<Outcome>();
    {
        // The table is gone before the task runs its body: the task must not depend on it.
        CommandTable table({greeting_row(RunsOn::worker_task, gate, body_thread)});
        EXPECT_TRUE(dispatch_command(
            table, app(), make_call("greet", json{{"name", "Ana"}, {"times", 2}}, outcome)));
    }
    EXPECT_FALSE(outcome->settled());
    gate->open();
    ASSERT_TRUE(outcome->wait());
    EXPECT_TRUE(outcome->ok());
    EXPECT_EQ(outcome->text(), R"("hello Ana;hello Ana;")");
    EXPECT_NE(*body_thread, std::this_thread::get_id());
}

TEST_F(DispatchTest, AnswersRefusalsAndErrorsOfWorkerCommandsFromTheWorker) {
    auto body_thread = std::make_shared<std::thread::id>();
    CommandTable table({greeting_row(RunsOn::worker_task, nullptr, body_thread)});
    struct Case {
        const char* json_args;
        std::string answer;
        bool ok;
    };
    const auto run = [&](const Case& c) {
        SCOPED_TRACE(c.json_args);
        auto outcome = std::make_shared<Outcome>();
        EXPECT_TRUE(
            dispatch_command(table, app(), make_call("greet", json::parse(c.json_args), outcome)));
        ASSERT_TRUE(outcome->wait());
        EXPECT_EQ(outcome->ok(), c.ok);
        EXPECT_EQ(outcome->text(), c.answer);
    };
    run({R"({"name":"Ana","times":1})",
         "state `greeting` needed by command `greet` is not registered", false});
    EXPECT_EQ(*body_thread, std::thread::id());

    core_->states.manage(std::make_shared<Greeting>(Greeting{"hi"}));
    const std::vector<Case> cases = {
        {R"({"times":1})",
         "invalid args `name` for command `greet`: command greet missing required key name", false},
        {R"({"name":"Ana","times":"1"})",
         "invalid args `times` for command `greet`: invalid type: string \"1\", expected i64",
         false},
        {R"({"name":"Ana","times":-1})", "negative times", false},
        {R"({"name":"Ana","times":1,"other":null})", R"("hi Ana;")", true},
    };
    for (const auto& c : cases) run(c);
}

TEST_F(DispatchTest, RunsInterfaceThreadCommandsBeforeReturning) {
    core_->states.manage(std::make_shared<Greeting>(Greeting{"hey"}));
    auto body_thread = std::make_shared<std::thread::id>();
    CommandTable table({greeting_row(RunsOn::interface_thread, nullptr, body_thread)});
    auto outcome = std::make_shared<Outcome>();
    EXPECT_TRUE(dispatch_command(table, app(),
                                 make_call("greet", json{{"name", "Bo"}, {"times", 1}}, outcome)));
    ASSERT_TRUE(outcome->settled());
    EXPECT_EQ(outcome->text(), R"("hey Bo;")");
    EXPECT_EQ(*body_thread, std::this_thread::get_id());
}

TEST_F(DispatchTest, RejectsACallWhoseBodyThrowsInsteadOfLeavingItOpen) {
    const std::vector<RunsOn> places = {RunsOn::interface_thread, RunsOn::worker_task};
    for (auto runs_on : places) {
        SCOPED_TRACE(runs_on == RunsOn::worker_task ? "worker task" : "interface thread");
        CommandTable table({command_row("boom", runs_on, state_keys(), argument_keys(),
                                        []() -> std::expected<void, std::string> {
                                            throw std::runtime_error("out of room");
                                        })});
        auto outcome = std::make_shared<Outcome>();
        EXPECT_TRUE(dispatch_command(table, app(), make_call("boom", json::object(), outcome)));
        ASSERT_TRUE(outcome->wait());
        EXPECT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->text(), "command `boom` failed: out of room");
    }
}

}  // namespace
}  // namespace velmor::dispatch
