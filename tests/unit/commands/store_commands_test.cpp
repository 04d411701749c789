// The store command bodies on a real database file: each runs its one operation with its
// arguments, a poisoned connection runs nothing, and a settings change wakes the reminder thread.
#include "commands/store_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db_test_support.hpp"

namespace {

using namespace velmor;
using velmor::db::testing::open_store;
using velmor::db::testing::outcome;
using velmor::db::testing::RawDb;
using velmor::db::testing::TempFolder;

// The words get_words answers, read back from its JSON text.
std::expected<nlohmann::json, std::string> listed_words(commands::DbState& state,
                                                        const db::GetWordsParams& params) {
    // get_words answers with JSON text in `text`. An error is passed on unchanged, while text that
    // fails to parse makes nlohmann::json::parse throw out of the test instead of coming back as
    // an error.
    auto written = commands::get_words(state, params);
    if (!written) return std::unexpected(written.error());
    return nlohmann::json::parse(written->text);
}

// Each test gets a fresh folder, a store with its schema at velmor.db, and a wake channel whose
// only sender is `scheduler`. Members are initialised in declaration order, so `path` needs
// `folder` above it and `state` needs `path`.
class StoreCommandsTest : public ::testing::Test {
  protected:
    // The number of wake-up messages queued since the last call.
    int wakes() {
        // try_receive takes one queued message per call, so counting until it finds none also
        // empties the queue, and the next call counts from zero.
        int count = 0;
        while (channel->try_receive()) ++count;
        return count;
    }

    TempFolder folder;
    std::string path = folder.file("velmor.db");
    std::unique_ptr<commands::DbState> state =
        std::make_unique<commands::DbState>(open_store(path));
    // Shared so that both `scheduler` and the test reach the channel: the test reads it through
    // wakes() and can close its receiving end.
    std::shared_ptr<common::WakeChannel> channel = std::make_shared<common::WakeChannel>();
    common::WakeSender scheduler{channel};
};

TEST_F(StoreCommandsTest, EachCommandRunsItsOperationWithItsArguments) {
    // Two words under one topic give a single topic row, which get_topics reports as inactive.
    ASSERT_EQ(outcome(commands::add_word(*state, "gehen", "to go", "Verbs")), "ok");
    ASSERT_EQ(outcome(commands::add_word(*state, "sehen", "to see", "Verbs")), "ok");

    auto topics = commands::get_topics(*state);
    ASSERT_TRUE(topics.has_value()) << topics.error();
    ASSERT_EQ(topics->size(), 1u);
    EXPECT_EQ(topics->at(0).topic, "Verbs");
    EXPECT_FALSE(topics->at(0).is_active);
    const auto topic_id = topics->at(0).id;

    // The arguments are topic id, sort field, direction and search. Sorting by meaning descending
    // puts "to see" before "to go", so the first entry is sehen, whose id is then edited and
    // deleted.
    auto listed = listed_words(*state, {topic_id, "meaning", "DESC", std::nullopt});
    ASSERT_TRUE(listed.has_value()) << listed.error();
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->at(0)["word"], "sehen");
    EXPECT_EQ(listed->at(0)["meaning"], "to see");
    EXPECT_EQ(listed->at(0)["topic"], "Verbs");
    const std::int64_t id = listed->at(0)["id"];

    ASSERT_EQ(outcome(commands::update_word(*state, id, "sah", "saw")), "ok");
    // Expects lower-case "asc" to be accepted and the spaced search " sa " to find the renamed
    // "sah" but not "gehen".
    listed = listed_words(*state, {topic_id, "word", "asc", " sa "});
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->at(0)["id"], id);
    EXPECT_EQ(listed->at(0)["word"], "sah");
    EXPECT_EQ(listed->at(0)["meaning"], "saw");

    ASSERT_EQ(outcome(commands::delete_word(*state, id)), "ok");
    // Only gehen is left under the topic once sehen's row is deleted.
    listed = listed_words(*state, {topic_id, "word", "asc", std::nullopt});
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->at(0)["word"], "gehen");

    // Each value_or default is the opposite of the expected value, so an error fails the check.
    // The lower-case "verbs" answers false and Verbs stays active, so toggling it did not touch
    // "Verbs".
    EXPECT_EQ(commands::toggle_topic(*state, "Verbs").value_or(false), true);
    EXPECT_EQ(commands::toggle_topic(*state, "verbs").value_or(true), false);
    EXPECT_TRUE(commands::get_topics(*state).value().at(0).is_active);

    auto settings = commands::get_settings(*state);
    ASSERT_TRUE(settings.has_value());
    // A fresh store holds settings row 1 with a 60-minute interval and reminders off.
    EXPECT_EQ(settings->id, 1);
    EXPECT_EQ(settings->interval_minutes, 60);
    EXPECT_FALSE(settings->is_active);
    ASSERT_EQ(outcome(commands::update_settings(*state, scheduler, 15, true)), "ok");
    settings = commands::get_settings(*state);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->interval_minutes, 15);
    EXPECT_TRUE(settings->is_active);
}

TEST_F(StoreCommandsTest, OnlyASuccessfulSettingsWriteWakesTheReminderThreadOnce) {
    // Each successful write queues exactly one wake. The intervals 0 and -3 are also answered
    // "ok", giving two wakes for two writes.
    ASSERT_EQ(outcome(commands::update_settings(*state, scheduler, 15, true)), "ok");
    EXPECT_EQ(wakes(), 1);
    ASSERT_EQ(outcome(commands::update_settings(*state, scheduler, 0, false)), "ok");
    ASSERT_EQ(outcome(commands::update_settings(*state, scheduler, -3, false)), "ok");
    EXPECT_EQ(wakes(), 2);

    // No other command wakes it.
    ASSERT_EQ(outcome(commands::add_word(*state, "w", "m", "T")), "ok");
    ASSERT_TRUE(commands::toggle_topic(*state, "T").has_value());
    ASSERT_TRUE(commands::get_settings(*state).has_value());
    EXPECT_EQ(wakes(), 0);

    // A settings row that other software removed: nothing is written, so nobody is woken.
    RawDb(path).exec("DELETE FROM settings");
    EXPECT_EQ(outcome(commands::update_settings(*state, scheduler, 30, true)),
              "Query returned no rows");
    EXPECT_EQ(wakes(), 0);
}

TEST_F(StoreCommandsTest, AFailedSettingsWriteWakesNobody) {
    // The read-only URI opening succeeds, but the write fails with SQLite's read-only text. No
    // wake is queued, and a separate connection still reads the defaults 60|0.
    auto read_only = db::open_database("file:" + path + "?mode=ro");
    ASSERT_TRUE(read_only.has_value()) << read_only.error();
    commands::DbState read_only_state(std::move(*read_only));
    EXPECT_EQ(outcome(commands::update_settings(read_only_state, scheduler, 15, true)),
              "attempt to write a readonly database");
    EXPECT_EQ(wakes(), 0);
    EXPECT_EQ(RawDb(path).rows("SELECT interval_minutes, is_active FROM settings"),
              std::vector<std::string>{"60|0"});
}

TEST_F(StoreCommandsTest, AnEndedReminderThreadDoesNotFailTheSettingsWrite) {
    // With the receiving end closed the wake cannot be delivered, yet the command still answers
    // "ok" and the row holds 15|1.
    channel->close_receiver();
    EXPECT_EQ(outcome(commands::update_settings(*state, scheduler, 15, true)), "ok");
    EXPECT_EQ(RawDb(path).rows("SELECT interval_minutes, is_active FROM settings"),
              std::vector<std::string>{"15|1"});
}

TEST_F(StoreCommandsTest, APoisonedConnectionAnswersThePoisonedTextAndRunsNothing) {
    ASSERT_EQ(outcome(commands::add_word(*state, "w", "m", "T")), "ok");
    // The snapshot is taken after one add, so there is data for an unwanted change to show up
    // against.
    const auto before = RawDb(path).dump();
    state->poison();

    // Every command, each paired with its name so that a failing expectation reports which one.
    const std::vector<std::pair<const char*, std::function<std::string()>>> calls = {
        {"add_word", [&] { return outcome(commands::add_word(*state, "x", "y", "Z")); }},
        {"get_words",
         [&] {
             return outcome(commands::get_words(*state, {1, "word", "asc", {}}));
         }},
        {"update_word", [&] { return outcome(commands::update_word(*state, 1, "x", "y")); }},
        {"delete_word", [&] { return outcome(commands::delete_word(*state, 1)); }},
        {"get_topics", [&] { return outcome(commands::get_topics(*state)); }},
        {"toggle_topic", [&] { return outcome(commands::toggle_topic(*state, "T")); }},
        {"get_settings", [&] { return outcome(commands::get_settings(*state)); }},
        {"update_settings",
         [&] { return outcome(commands::update_settings(*state, scheduler, 15, true)); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), "poisoned lock: another task failed inside") << name;
    }
    // The file is unchanged and nothing was queued, not even by update_settings.
    EXPECT_EQ(RawDb(path).dump(), before);
    EXPECT_EQ(wakes(), 0);
}

}  // namespace
