// The real reminder loop on a real SQLite file with a short minute, a notifier that records what
// it is asked to show, and a count of the statements the loop runs.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/store_commands.hpp"
#include "db/connection.hpp"
#include "db/store.hpp"
#include "platform/notifier/notifier.hpp"
#include "scheduler/scheduler.hpp"
#include "temp_folder.hpp"

namespace velmor::testing {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every wait for something that must happen: generous, for a loaded 2-core machine.
inline constexpr auto patience = 30s;
// The length of a minute in most tests.
inline constexpr std::chrono::milliseconds default_minute = 20ms;

class RecordingNotifier : public platform::Notifier {
  public:
    struct Shown {
        std::string title;
        std::string body;
        Clock::time_point at;
    };

    // Set before the scheduler starts. Runs on the reminder thread inside each show.
    std::function<void(const std::string& title)> on_show;
    bool fail = false;

    std::expected<void, std::string> show(const std::string& title,
                                          const std::string& body) override {
        if (on_show) on_show(title);
        {
            std::lock_guard guard(mutex_);
            shown_.push_back({title, body, Clock::now()});
        }
        changed_.notify_all();
        if (fail) return std::unexpected(std::string("no notification server"));
        return {};
    }

    bool wait_for(std::size_t count) {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, patience, [&] { return shown_.size() >= count; });
    }

    std::vector<Shown> shown() {
        std::lock_guard guard(mutex_);
        return shown_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Shown> shown_;
};

// How often the loop has run each of its three statements.
struct StatementCounts {
    std::atomic<int> settings_reads{0};
    std::atomic<int> picks{0};
    std::atomic<int> marks{0};
};

struct WordRow {
    std::int64_t times_shown = 0;
    bool has_last_shown = false;
};

// Another connection to the file that holds its write lock (reads go on) while it lives.
class RawWriter {
  public:
    explicit RawWriter(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    ~RawWriter() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    RawWriter(const RawWriter&) = delete;
    RawWriter& operator=(const RawWriter&) = delete;

  private:
    sqlite3* db_ = nullptr;
};

class ReminderRig {
  public:
    explicit ReminderRig(Clock::duration minute = default_minute) : timing_{.minute = minute} {}

    ReminderRig(const ReminderRig&) = delete;
    ReminderRig& operator=(const ReminderRig&) = delete;

    ~ReminderRig() {
        stop();
        db.reset();
    }

    // Creates a new database file with the schema; call first.
    void open() {
        folder_ = std::make_unique<test_support::TempFolder>("velmor-scheduler");
        auto connection = db::open_database(folder_->file("velmor.db"));
        ASSERT_TRUE(connection.has_value()) << connection.error();
        ASSERT_TRUE(db::db_init_schema(*connection).has_value());
        sqlite3_trace_v2(connection->get(), SQLITE_TRACE_STMT, &ReminderRig::count_statement,
                         &counts);
        db = std::make_shared<db::DbState>(std::move(*connection));
    }

    void start() {
        auto started = scheduler::start_scheduler(db, notifier, timing_);
        ASSERT_TRUE(started.has_value()) << started.error();
        handle.emplace(*started);
    }

    // Drops the sending end and waits until the reminder thread has ended.
    void stop() {
        handle.reset();
        if (!thread_ended()) ADD_FAILURE() << "the reminder thread did not end";
    }

    // True once the reminder thread has let go of its notifier and its database share.
    bool thread_ended() {
        return wait_until(
            [&] { return notifier.use_count() == 1 && (!db || db.use_count() == 1); });
    }

    // Polls `done` until it holds or `patience` is over.
    static bool wait_until(const std::function<bool()>& done) {
        const auto give_up = Clock::now() + patience;
        while (!done()) {
            if (Clock::now() > give_up) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::int64_t add_word(const std::string& word, const std::string& meaning,
                          const std::string& topic) {
        auto lock = db->lock();
        EXPECT_TRUE(lock.has_value());
        EXPECT_TRUE(db::db_add_word(**lock, word, meaning, topic).has_value());
        return sqlite3_last_insert_rowid((*lock)->get());
    }

    void switch_on(const std::string& topic) {
        auto lock = db->lock();
        auto toggled = db::db_toggle_topic(**lock, topic);
        ASSERT_TRUE(toggled.has_value() && *toggled);
    }

    void set_settings(std::int64_t interval_minutes, bool is_active) {
        auto lock = db->lock();
        ASSERT_TRUE(db::db_update_settings(**lock, interval_minutes, is_active).has_value());
    }

    // A save from the settings page: the store command, which wakes the reminder thread.
    void save_settings(std::int64_t interval_minutes, bool is_active) {
        ASSERT_TRUE(handle.has_value());
        auto saved = commands::update_settings(*db, *handle, interval_minutes, is_active);
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }

    void execute(const std::string& sql) {
        auto lock = db->lock();
        ASSERT_EQ(sqlite3_exec((*lock)->get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql;
    }

    WordRow word_row(std::int64_t id) {
        auto lock = db->lock();
        WordRow row;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2((*lock)->get(),
                           "SELECT times_shown, last_shown FROM words WHERE id = ?1", -1,
                           &statement, nullptr);
        sqlite3_bind_int64(statement, 1, id);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            row.times_shown = sqlite3_column_int64(statement, 0);
            row.has_last_shown = sqlite3_column_type(statement, 1) != SQLITE_NULL;
        }
        sqlite3_finalize(statement);
        return row;
    }

    Clock::duration minute() const { return timing_.minute; }
    std::string path() const { return folder_->file("velmor.db"); }

    std::shared_ptr<db::DbState> db;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::optional<scheduler::SchedulerHandle> handle;
    StatementCounts counts;

  private:
    static int count_statement(unsigned, void* context, void*, void* sql_text) {
        auto& counts = *static_cast<StatementCounts*>(context);
        const std::string_view sql(static_cast<const char*>(sql_text));
        if (sql.find("FROM settings") != std::string_view::npos) ++counts.settings_reads;
        if (sql.find("RANDOM()") != std::string_view::npos) ++counts.picks;
        if (sql.find("SET times_shown") != std::string_view::npos) ++counts.marks;
        return 0;
    }

    scheduler::SchedulerTiming timing_;
    std::unique_ptr<test_support::TempFolder> folder_;
};

}  // namespace velmor::testing
