// The reminder loop run for real on a database file with a minute of a few milliseconds: when
// reminders come, what they show and mark, and how the thread meets saves, missing data, intervals
// outside the settings page's range, a poisoned lock and a thread that cannot be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <map>
#include <system_error>

#include "reminder_rig.hpp"

namespace velmor::testing {
namespace {

// The extremes of int64 are used as intervals, one far below a minute and one far beyond what the
// clock can hold.
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// Lets the loop run for a while when the point is that nothing happens.
void let_the_loop_run(Clock::duration how_long) {
    // Only the test thread sleeps; the reminder loop keeps running on its own thread meanwhile.
    std::this_thread::sleep_for(how_long);
}

// The first reminder must come no earlier than one interval after started, and each later one no
// earlier than one interval after its predecessor. Only a lower bound is checked, because a loaded
// machine can lengthen gaps.
void expect_spaced(const std::vector<RecordingNotifier::Shown>& shown, Clock::time_point started,
                   Clock::duration interval) {
    // ASSERT rather than EXPECT, because shown[0] below must not be read from an empty vector.
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown[0].at - started, interval) << "the first reminder came before one interval";
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i].at - shown[i - 1].at, interval) << "reminder " << i << " came early";
    }
}

// Interval 3 with the 20 ms minute means gaps of at least 60 ms. Waiting for three reminders
// checks the first wait and two repeats.
TEST(ReminderLoop, RemindsOncePerIntervalTheFirstTimeOneIntervalAfterTheStart) {
    ReminderRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open());
    rig.add_word("house", "casa", "Spanish");
    rig.switch_on("Spanish");
    rig.set_settings(3, true);
    // This is taken before start, so the measured first gap can only be longer than the real one.
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_TRUE(rig.notifier->wait_for(3));
    expect_spaced(rig.notifier->shown(), started, 3 * rig.minute());
}

// The body is the meaning, a newline, then the topic in square brackets. Empty parts still keep
// the newline and brackets, and markup characters are passed through unchanged.
TEST(ReminderLoop, ShowsTheWordAsTitleAndTheMeaningWithTheTopicAsBody) {
    struct Case {
        const char* name;
        std::string word, meaning, topic;
        std::string title, body;
    };
    const Case cases[] = {
        {"plain word", "house", "casa", "Spanish", "house", "casa\n[Spanish]"},
        {"empty meaning", "solo", "", "general", "solo", "\n[general]"},
        {"empty word", "", "nothing", "general", "", "nothing\n[general]"},
        {"meaning over two lines", "pair", "one\ntwo", "Misc", "pair", "one\ntwo\n[Misc]"},
        {"markup characters stay as they are", "<b>", "a & b </i>", "[x]", "<b>",
         "a & b </i>\n[[x]]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rig; with a single word in the database, the first reminder can
        // only be that word.
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        rig.add_word(c.word, c.meaning, c.topic);
        rig.switch_on(c.topic);
        rig.set_settings(1, true);
        ASSERT_NO_FATAL_FAILURE(rig.start());
        ASSERT_TRUE(rig.notifier->wait_for(1));
        const auto shown = rig.notifier->shown().front();
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.body, c.body);
    }
}

// A save through the store command wakes the thread. The next reminder must then come one full
// saved interval after the save, not at the end of the wait that was running.
TEST(ReminderLoop, ASaveStartsAFullWaitWithTheSavedInterval) {
    struct Case {
        const char* name;
        std::int64_t first_interval;
        bool first_on;
        std::int64_t saved_interval;
    };
    const Case cases[] = {
        {"same values again", 25, true, 25},
        {"shorter interval", 1000, true, 25},
        {"reminders switched on", 25, false, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        rig.add_word("house", "casa", "Spanish");
        rig.switch_on("Spanish");
        rig.set_settings(c.first_interval, c.first_on);
        const auto started = Clock::now();
        ASSERT_NO_FATAL_FAILURE(rig.start());
        // 100 ms is five default minutes, so part of a 25-minute (500 ms) first wait has passed. A
        // reminder at the old deadline would come only about 400 ms after the save, below the 500
        // ms required.
        let_the_loop_run(100ms);
        const auto saved_at = Clock::now();
        ASSERT_NO_FATAL_FAILURE(rig.save_settings(c.saved_interval, true));
        // If the first wait (25 × 20 ms = 500 ms) ran out before the save returned, a reminder may
        // legitimately come before the save. The timing checks below would then not hold.
        if (c.first_on && Clock::now() - started >= c.first_interval * rig.minute()) {
            GTEST_SKIP() << "the machine is too slow: the save came after the first wait ended";
        }
        ASSERT_TRUE(rig.notifier->wait_for(1));
        const auto first = rig.notifier->shown().front().at;
        EXPECT_GE(first - saved_at, c.saved_interval * rig.minute());
        // With a first interval of 1000 minutes (20 s), a reminder before that deadline shows the
        // save cut the old wait short.
        if (c.first_on && c.saved_interval < c.first_interval) {
            EXPECT_LT(first - started, c.first_interval * rig.minute()) << "the save was ignored";
        }
    }
}

TEST(ReminderLoop, TwoQuickSavesEndInOneFullWaitAfterTheLaterOne) {
    ReminderRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open());
    rig.add_word("house", "casa", "Spanish");
    rig.switch_on("Spanish");
    rig.set_settings(25, true);
    std::mutex mutex;
    std::vector<int> reads_at_show;
    // This runs on the reminder thread, hence the mutex; it records how many settings reads had
    // happened at each show.
    rig.notifier->on_show = [&](const std::string&) {
        std::lock_guard guard(mutex);
        reads_at_show.push_back(rig.counts.settings_reads.load());
    };
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(rig.start());
    // The test is 50 ms into a 500 ms wait, and the two saves follow each other immediately.
    let_the_loop_run(50ms);
    ASSERT_NO_FATAL_FAILURE(rig.save_settings(25, true));
    const auto later_save = Clock::now();
    ASSERT_NO_FATAL_FAILURE(rig.save_settings(25, true));
    if (Clock::now() - started >= 25 * rig.minute()) {
        GTEST_SKIP() << "the machine is too slow: the saves came after the first wait ended";
    }
    ASSERT_TRUE(rig.notifier->wait_for(1));
    // The reminder is measured from the second save. A wait started by the first save could end
    // slightly earlier than this bound.
    EXPECT_GE(rig.notifier->shown().front().at - later_save, 25 * rig.minute());
    std::lock_guard guard(mutex);
    // The start's read and one for each wake-up: both were taken, each starting a new wait.
    EXPECT_EQ(reads_at_show.front(), 3);
}

// With reminders off, settings are read once at start and then only when a save wakes the thread.
// Fifteen quiet minutes leave exactly one read, and a save adds exactly one more.
TEST(ReminderLoop, WithRemindersOffNothingIsShownAndSettingsAreReadOnlyOnWakeUps) {
    ReminderRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open());
    const auto id = rig.add_word("house", "casa", "Spanish");
    rig.switch_on("Spanish");
    rig.set_settings(1, false);
    ASSERT_NO_FATAL_FAILURE(rig.start());
    let_the_loop_run(15 * rig.minute());
    EXPECT_EQ(rig.counts.settings_reads.load(), 1);
    ASSERT_NO_FATAL_FAILURE(rig.save_settings(1, false));
    // Waiting for the second read confirms the save reached the thread before the quiet period is
    // checked.
    ASSERT_TRUE(ReminderRig::wait_until([&] { return rig.counts.settings_reads.load() == 2; }));
    let_the_loop_run(5 * rig.minute());
    EXPECT_EQ(rig.counts.settings_reads.load(), 2);
    EXPECT_EQ(rig.counts.picks.load(), 0);
    EXPECT_THAT(rig.notifier->shown(), ::testing::IsEmpty());
    EXPECT_EQ(rig.word_row(id).times_shown, 0);
}

// In both cases the loop still runs its pick statement, but the pick finds nothing. No mark
// statement runs, and the word of the inactive topic keeps a count of zero.
TEST(ReminderLoop, NoWordOfAnActiveTopicMeansNoReminderAndNoMark) {
    struct Case {
        const char* name;
        bool switch_on;
        bool delete_word;
    };
    const Case cases[] = {
        {"no topic is on", false, false},
        {"the topic that is on has no words left", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        const auto other = rig.add_word("stays", "off", "Inactive");
        const auto id = rig.add_word("house", "casa", "Spanish");
        if (c.switch_on) rig.switch_on("Spanish");
        if (c.delete_word) rig.execute("DELETE FROM words WHERE id = " + std::to_string(id));
        rig.set_settings(1, true);
        ASSERT_NO_FATAL_FAILURE(rig.start());
        // Three picks show the loop keeps trying every interval rather than stopping at the first
        // empty result.
        ASSERT_TRUE(ReminderRig::wait_until([&] { return rig.counts.picks.load() >= 3; }));
        EXPECT_THAT(rig.notifier->shown(), ::testing::IsEmpty());
        EXPECT_EQ(rig.counts.marks.load(), 0);
        EXPECT_EQ(rig.word_row(other).times_shown, 0);
    }
}

// A missing settings row, or one whose interval is text, is treated as 60 minutes with reminders
// on. The second case even sets is_active to 0, and reminders still come.
TEST(ReminderLoop, SettingsThatCannotBeReadCountAsOnEverySixtyMinutes) {
    const std::pair<const char*, const char*> cases[] = {
        {"settings row missing", "DELETE FROM settings"},
        {"interval not a number, reminders off",
         "UPDATE settings SET interval_minutes = 'soon', is_active = 0"},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        // A 2 ms minute makes 60 minutes 120 ms, so two reminders take about 240 ms.
        ReminderRig rig(2ms);
        ASSERT_NO_FATAL_FAILURE(rig.open());
        rig.add_word("house", "casa", "Spanish");
        rig.switch_on("Spanish");
        rig.execute(damage);
        const auto started = Clock::now();
        ASSERT_NO_FATAL_FAILURE(rig.start());
        ASSERT_TRUE(rig.notifier->wait_for(2));
        expect_spaced(rig.notifier->shown(), started, 60 * rig.minute());
    }
}

TEST(ReminderLoop, AFailedPickIsDroppedAndAFullNewWaitStarts) {
    // A word of the wrong kind, as other software could write it, makes every pick fail.
    const std::pair<const char*, const char*> cases[] = {
        {"word stored as a blob",
         "INSERT INTO words (word, meaning, topic) VALUES (X'41', 'm', 'T')"},
        {"meaning not UTF-8",
         "INSERT INTO words (word, meaning, topic) VALUES ('w', CAST(X'FF' AS TEXT), 'T')"},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        // Topic T is made active by hand, alongside the damaged word written by raw SQL.
        rig.execute("INSERT INTO topics (topic, is_active) VALUES ('T', 1)");
        rig.execute(damage);
        rig.set_settings(5, true);
        const auto started = Clock::now();
        ASSERT_NO_FATAL_FAILURE(rig.start());
        ASSERT_TRUE(ReminderRig::wait_until([&] { return rig.counts.picks.load() >= 3; }));
        const auto elapsed = Clock::now() - started;
        const int picks = rig.counts.picks.load();
        // Each failed pick is followed by a settings read and a whole interval, never a retry.
        EXPECT_LE(picks, elapsed / (5 * rig.minute()) + 1) << "picks came faster than the interval";
        // There is at least one settings read per pick, because each wait, including one after a
        // failed pick, starts with a fresh settings read.
        EXPECT_GE(rig.counts.settings_reads.load(), picks);
        EXPECT_EQ(rig.counts.marks.load(), 0);
        EXPECT_THAT(rig.notifier->shown(), ::testing::IsEmpty());

        // The thread lives on: once the word is readable, it is shown.
        rig.execute("DELETE FROM words");
        rig.add_word("house", "casa", "T");
        ASSERT_TRUE(rig.notifier->wait_for(1));
        EXPECT_EQ(rig.notifier->shown().at(0).title, "house");
    }
}

// The mark statement runs (it is counted) but cannot be written, either because the connection
// refuses writes or because another connection holds the write lock. The word is shown regardless.
TEST(ReminderLoop, AMarkThatFailsStillShowsTheWord) {
    struct Case {
        const char* name;
        bool read_only;  // otherwise another connection holds the write lock
    };
    for (const Case& c : {Case{"read-only database", true}, Case{"locked database", false}}) {
        SCOPED_TRACE(c.name);
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        const auto id = rig.add_word("house", "casa", "Spanish");
        rig.switch_on("Spanish");
        rig.set_settings(1, true);
        std::optional<RawWriter> writer;
        if (c.read_only) {
            // query_only makes the rig's connection refuse writes while reads still work.
            rig.execute("PRAGMA query_only = 1");
        } else {
            // A short busy wait keeps the test quick; the failure is the same as after 5 s.
            {
                auto lock = rig.db->lock();
                // The busy timeout is set under the state's lock, and the block ends before the
                // thread starts so the lock is free again.
                sqlite3_busy_timeout((*lock)->get(), 20);
            }
            // The write lock is taken before the thread starts, so every mark attempt meets a busy
            // database.
            writer.emplace(rig.path());
        }
        ASSERT_NO_FATAL_FAILURE(rig.start());
        ASSERT_TRUE(rig.notifier->wait_for(2));
        EXPECT_GE(rig.counts.marks.load(), 2);
        // Ending the other connection's transaction rolls back nothing of ours; the count below
        // shows no mark was ever committed.
        writer.reset();
        EXPECT_EQ(rig.word_row(id).times_shown, 0) << "no mark can have been written";
        EXPECT_EQ(rig.notifier->shown().at(0).title, "house");
    }
}

// The n-th show must already see times_shown equal to n and last_shown set, so the mark precedes
// the show. A failing notifier leaves the mark in place.
TEST(ReminderLoop, MarksTheWordBeforeShowingItWhetherOrNotShowingWorks) {
    for (const bool showing_fails : {false, true}) {
        SCOPED_TRACE(showing_fails ? "showing fails" : "showing works");
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        const auto id = rig.add_word("house", "casa", "Spanish");
        rig.switch_on("Spanish");
        rig.set_settings(1, true);
        std::mutex mutex;
        std::vector<WordRow> rows_at_show;
        rig.notifier->fail = showing_fails;
        // Reading the row inside the show also proves the lock is free while a word is shown.
        rig.notifier->on_show = [&](const std::string&) {
            const auto row = rig.word_row(id);
            std::lock_guard guard(mutex);
            rows_at_show.push_back(row);
        };
        ASSERT_NO_FATAL_FAILURE(rig.start());
        ASSERT_TRUE(rig.notifier->wait_for(2));
        // Stopping the thread freezes the count, so the final row can be compared with the number
        // of shows recorded.
        rig.stop();
        std::lock_guard guard(mutex);
        ASSERT_GE(rows_at_show.size(), 2u);
        for (std::size_t i = 0; i < rows_at_show.size(); ++i) {
            // Index 0 is the first show, which must see exactly one mark: i + 1.
            EXPECT_EQ(rows_at_show[i].times_shown, static_cast<std::int64_t>(i + 1));
            EXPECT_TRUE(rows_at_show[i].has_last_shown);
        }
        EXPECT_EQ(rig.word_row(id).times_shown, static_cast<std::int64_t>(rows_at_show.size()));
    }
}

// Each show deletes the word being shown. The notifier still got the full title and body, and once
// both words are gone later picks find nothing. So there are exactly two shows and two marks.
TEST(ReminderLoop, AWordDeletedWhileItIsShownIsShownWholeAndNeverPickedAgain) {
    ReminderRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open());
    const std::map<std::string, std::pair<std::int64_t, std::string>> words = {
        {"alpha", {rig.add_word("alpha", "first", "Greek"), "first\n[Greek]"}},
        {"beta", {rig.add_word("beta", "second", "Greek"), "second\n[Greek]"}},
    };
    rig.switch_on("Greek");
    rig.set_settings(1, true);
    // This deletes through the rig's lock from the reminder thread, which only works if the lock
    // is free during show.
    rig.notifier->on_show = [&](const std::string& title) {
        rig.execute("DELETE FROM words WHERE id = " + std::to_string(words.at(title).first));
    };
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_TRUE(rig.notifier->wait_for(2));
    const int picks = rig.counts.picks.load();
    // Three more picks after the second show give the loop the chance to show a deleted word
    // again.
    ASSERT_TRUE(ReminderRig::wait_until([&] { return rig.counts.picks.load() >= picks + 3; }));
    const auto shown = rig.notifier->shown();
    ASSERT_EQ(shown.size(), 2u);
    // Different titles show that a deleted word was not picked again.
    EXPECT_NE(shown[0].title, shown[1].title);
    for (const auto& one : shown) EXPECT_EQ(one.body, words.at(one.title).second);
    EXPECT_EQ(rig.counts.marks.load(), 2);
}

// The first show writes interval 15 straight to the database, with no wake-up. The loop must read
// it before the next wait, so the second gap is at least 15 minutes instead of 2.
TEST(ReminderLoop, TheIntervalIsReadAfreshAfterEveryReminder) {
    ReminderRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open());
    rig.add_word("house", "casa", "Spanish");
    rig.switch_on("Spanish");
    rig.set_settings(2, true);
    bool changed = false;
    // Written without a wake-up, as another program might: only the next read can see it.
    rig.notifier->on_show = [&](const std::string&) {
        // std::exchange returns the old flag, so only the first show changes the settings.
        if (std::exchange(changed, true)) return;
        rig.set_settings(15, true);
    };
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_TRUE(rig.notifier->wait_for(2));
    const auto shown = rig.notifier->shown();
    EXPECT_GE(shown[1].at - shown[0].at, 15 * rig.minute());
}

// Zero, negative and the smallest int64 interval all wait one minute. The smallest int64 cannot be
// negated within int64, so it is the hardest of these inputs.
TEST(ReminderLoop, IntervalsBelowOneMinuteWaitOneMinute) {
    for (const std::int64_t interval : {std::int64_t{0}, std::int64_t{-1}, int64_min}) {
        SCOPED_TRACE(interval);
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        rig.add_word("house", "casa", "Spanish");
        rig.switch_on("Spanish");
        rig.set_settings(interval, true);
        const auto started = Clock::now();
        ASSERT_NO_FATAL_FAILURE(rig.start());
        ASSERT_TRUE(rig.notifier->wait_for(3));
        expect_spaced(rig.notifier->shown(), started, rig.minute());
    }
}

TEST(ReminderLoop, IntervalsBeyondTheClockWaitForAWakeUpAndTheThreadLivesOn) {
    // The largest interval whose wait still fits the clock's duration: adding it to any current
    // time past the first few milliseconds after boot overflows the clock's time point instead.
    const std::int64_t fits_only_as_duration = int64_max / Clock::duration(default_minute).count();
    for (const std::int64_t interval : {int64_max, fits_only_as_duration}) {
        SCOPED_TRACE(interval);
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        rig.add_word("house", "casa", "Spanish");
        rig.switch_on("Spanish");
        rig.set_settings(interval, true);
        ASSERT_NO_FATAL_FAILURE(rig.start());
        // Ten minutes pass with one settings read and no pick: the thread waits with no deadline
        // instead of firing at once or spinning.
        let_the_loop_run(10 * rig.minute());
        EXPECT_EQ(rig.counts.settings_reads.load(), 1);
        EXPECT_EQ(rig.counts.picks.load(), 0);
        EXPECT_THAT(rig.notifier->shown(), ::testing::IsEmpty());
        // A save with interval 1 wakes the thread, and a reminder then proves the over-large
        // interval did not end it.
        ASSERT_NO_FATAL_FAILURE(rig.save_settings(1, true));
        EXPECT_TRUE(rig.notifier->wait_for(1)) << "the thread stopped reminding";
    }
}

// After poison, the thread ends the next time it takes the lock, and later wake calls return
// false. With reminders off the lock is next taken at the settings read after a wake. With
// reminders on it is next taken at the pick one minute later.
TEST(ReminderLoop, APoisonedLockEndsTheThreadAndLaterWakeUpsReportIt) {
    struct Case {
        const char* name;
        bool reminders_on;
        bool wake_after_poisoning;
    };
    const Case cases[] = {
        {"found at the settings read after a wake-up", false, true},
        {"found at the pick after the wait", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReminderRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.open());
        rig.add_word("house", "casa", "Spanish");
        rig.switch_on("Spanish");
        rig.set_settings(1, c.reminders_on);
        ASSERT_NO_FATAL_FAILURE(rig.start());
        // The first settings read shows the thread is past startup, so the poison is met inside
        // the loop.
        ASSERT_TRUE(ReminderRig::wait_until([&] { return rig.counts.settings_reads.load() >= 1; }));
        rig.db->poison();
        if (c.wake_after_poisoning) {
            // This wake still succeeds because the thread is alive until it meets the poisoned
            // lock.
            EXPECT_TRUE(rig.handle->wake());
        }
        ASSERT_TRUE(rig.thread_ended());
        // Once the thread has ended, wake reports that its message could not be delivered.
        EXPECT_FALSE(rig.handle->wake());
        EXPECT_THAT(rig.notifier->shown(), ::testing::IsEmpty());
    }
}

// A copied handle keeps the thread running after the rig's own handle is reset. When the copy
// leaves its block no handle is left, and the thread must end.
TEST(ReminderLoop, EndsWhenTheLastHandleIsGone) {
    ReminderRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open());
    rig.set_settings(1, false);
    ASSERT_NO_FATAL_FAILURE(rig.start());
    {
        const scheduler::SchedulerHandle copy = *rig.handle;
        rig.handle.reset();
        EXPECT_TRUE(copy.wake()) << "a copy of the handle keeps the channel open";
    }
    // thread_ended polls until the thread has released its notifier and database shares.
    EXPECT_TRUE(rig.thread_ended());
}

// The child sets its process limit to zero so that creating the thread fails with EAGAIN. It
// reports by exit status: 0 for the expected text, 1 if a thread was made, 2 if the limit could
// not be set, 3 for another text.
TEST(StartScheduler, ReportsAThreadThatCannotBeCreated) {
    ReminderRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.open());
    const std::string expected =
        "failed to spawn thread: " + std::system_category().message(EAGAIN);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // In the child: no further process or thread for this user, so the thread cannot be made.
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(2);
        // The process limit does not bind a root process, so as root the child first gives up root
        // by switching group and then user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        // This is called without a timing argument; only the error text matters here.
        auto started = scheduler::start_scheduler(rig.db, rig.notifier);
        if (started.has_value()) _exit(1);
        // _exit rather than exit, so the child runs none of the exit handlers or test framework
        // teardown inherited from the parent.
        _exit(started.error() == expected ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the limit on threads cannot be set here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the thread was made; 3: another error text";
}

// The deadline is now plus the interval in minutes, with intervals below one treated as one. It is
// nullopt when the time point cannot hold the end. Near the top: 1 minute from last - 1min ends
// exactly at last. From last - 59s it is one second past, and 2 minutes from last - 1min is a
// minute past.
TEST(WaitDeadline, EndsAfterTheIntervalOrNeverWhenTheClockCannotHoldTheEnd) {
    using TimePoint = Clock::time_point;
    // The default timing is the real one, so a minute is sixty seconds here, as the expected
    // values show.
    const scheduler::SchedulerTiming real{};
    // A fixed time point keeps the results independent of the real clock.
    const TimePoint now(1000h);
    const TimePoint last = TimePoint::max();
    struct Case {
        std::int64_t interval;
        TimePoint now;
        std::optional<TimePoint> deadline;
    };
    const Case cases[] = {
        {1, now, now + 1min},           {60, now, now + 1h},    {1440, now, now + 24h},
        {0, now, now + 1min},           {-5, now, now + 1min},  {int64_min, now, now + 1min},
        {int64_max, now, std::nullopt}, {1, last - 1min, last}, {1, last - 59s, std::nullopt},
        {2, last - 1min, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        EXPECT_EQ(scheduler::wait_deadline(c.interval, real, c.now), c.deadline);
    }
}

}  // namespace
}  // namespace velmor::testing
