// The command table's JSON listing, which the interface's tests read: names, argument keys and
// kinds in table order, every text a valid JSON string.
#include "dispatch/command_table_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/secret_string.hpp"

namespace velmor::dispatch {
namespace {

struct Counter {
    std::int64_t value = 0;
};

struct ListingCase {
    const char* name;
    std::vector<CommandRow> rows;
    std::string expected;
};

TEST(CommandTableJson, ListsEachRowsNameAndArgumentsInTableOrder) {
    constexpr auto here = RunsOn::interface_thread;
    std::vector<ListingCase> cases;
    cases.push_back({"an empty table", {}, "[]"});
    {
        std::vector<CommandRow> rows;
        rows.push_back(
            command_row("ping", here, state_keys(), argument_keys(), [] { return true; }));
        cases.push_back(
            {"a row without arguments", std::move(rows), R"([{"name":"ping","arguments":[]}])"});
    }
    {
        // Each kind by its name; states are not listed, and the order is the row's, not sorted.
        std::vector<CommandRow> rows;
        rows.push_back(command_row("set", RunsOn::worker_task, state_keys("counter"),
                                   argument_keys("word", "id", "on", "params"),
                                   [](Counter&, const std::string&, std::int64_t, bool,
                                      const db::GetWordsParams&) { return true; }));
        rows.push_back(command_row("a_secret", here, state_keys(), argument_keys("password"),
                                   [](const common::SecretString&) { return false; }));
        cases.push_back({"every kind, two rows", std::move(rows),
                         R"([{"name":"set","arguments":[{"key":"word","kind":"text"},)"
                         R"({"key":"id","kind":"integer"},{"key":"on","kind":"boolean"},)"
                         R"({"key":"params","kind":"get_words_params"}]},)"
                         R"({"name":"a_secret","arguments":[{"key":"password","kind":"text"}]}])"});
    }
    {
        std::vector<CommandRow> rows;
        rows.push_back(command_row("say \"hi\"\n", here, state_keys(), argument_keys("a\\b"),
                                   [](std::int64_t) { return true; }));
        cases.push_back(
            {"names that need escapes", std::move(rows),
             R"([{"name":"say \"hi\"\u000a","arguments":[{"key":"a\\b","kind":"integer"}]}])"});
    }

    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string listing = command_table_json(CommandTable(std::move(c.rows)));
        EXPECT_EQ(listing, c.expected);
        EXPECT_TRUE(nlohmann::json::accept(listing));
    }
}

// The interface's record types are checked against these lists, so they must be the answers' keys.
TEST(RecordKeysJson, ListsEachRecordsKeysInAnswerOrder) {
    EXPECT_EQ(
        record_keys_json(),
        R"({"Word":["id","word","meaning","topic","times_shown","last_shown","created_at"],)"
        R"("Topic":["id","topic","is_active"],"Settings":["id","interval_minutes","is_active"]})");
}

}  // namespace
}  // namespace velmor::dispatch
