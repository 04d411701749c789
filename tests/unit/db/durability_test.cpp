// The store's durability on a real file: a writer killed with SIGKILL at random moments loses
// no word it was told was stored, leaves no topic without its word and leaves a file that
// passes SQLite's integrity check.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db_test_support.hpp"

extern char** environ;

namespace {

using velmor::db::testing::RawDb;
using velmor::db::testing::TempFolder;

// Runs the writer, kills it `alive` after its first add, and returns the words it acknowledged.
std::vector<std::string> run_and_kill(const std::string& path, const std::string& prefix,
                                      std::chrono::milliseconds alive) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = DURABILITY_WRITER;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                    const_cast<char*>(prefix.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        ADD_FAILURE() << "cannot start the writer";
        return {};
    }
    // The time alive counts from the first acknowledged add, so that every kill lands while
    // words are being written, however slowly the writer starts.
    pollfd first{out[0], POLLIN, 0};
    poll(&first, 1, 10000);
    std::this_thread::sleep_for(alive);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);

    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof(buffer))) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    std::vector<std::string> words;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        words.push_back(text.substr(start, end - start));
    }
    return words;
}

TEST(Durability, TheStoreKeepsTheRollbackJournalAndFullSynchronousWrites) {
    TempFolder folder;
    auto db = velmor::db::open_database(folder.file("velmor.db"));
    ASSERT_TRUE(db.has_value()) << db.error();
    auto pragma = [&](const char* name) {
        sqlite3_stmt* raw = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db->get(), name, -1, &raw, nullptr) == SQLITE_OK &&
            sqlite3_step(raw) == SQLITE_ROW) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        }
        sqlite3_finalize(raw);
        return value;
    };
    EXPECT_EQ(pragma("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(pragma("PRAGMA synchronous"), "2");  // FULL
}

TEST(Durability, AKilledWriterLosesNoAcknowledgedWordAndLeavesASoundFile) {
    TempFolder folder;
    const std::string path = folder.file("velmor.db");
    velmor::db::testing::open_store(path);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> alive_ms(0, 120);
    std::size_t acknowledged = 0;
    std::set<std::string> expected;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto words = run_and_kill(path, "r" + std::to_string(round),
                                        std::chrono::milliseconds(alive_ms(random)));
        expected.insert(words.begin(), words.end());
        acknowledged += words.size();

        RawDb check(path);
        ASSERT_EQ(check.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        std::set<std::string> stored;
        for (auto& word : check.rows("SELECT word FROM words")) stored.insert(std::move(word));
        for (const std::string& word : expected) {
            ASSERT_TRUE(stored.count(word)) << word << " was acknowledged but is gone";
        }
        // Every add is whole or absent: no topic without a word.
        EXPECT_EQ(check.rows("SELECT topic FROM topics WHERE topic NOT IN "
                             "(SELECT topic FROM words)"),
                  std::vector<std::string>{});
    }
    std::printf("[ figures ] %zu acknowledged words over 30 killed writers, all present\n",
                acknowledged);
    EXPECT_GT(acknowledged, 0u);
}

}  // namespace
