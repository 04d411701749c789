// The application-data folder and the store that setup opens in it.
#include "startup/setup.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

#include "db/store.hpp"
#include "temp_folder.hpp"

namespace {

using namespace velmor;
namespace fs = std::filesystem;

class StoreFolder : public testing::Test {
  protected:
    // Members are initialised in declaration order, so root_ is read from folder_ after folder_
    // exists.
    test_support::TempFolder folder_{"velmor-setup"};
    const fs::path root_ = folder_.path();
};

TEST(AppDataDir, JoinsTheUsersDataFolderWithTheIdentifier) {
    // The identifier is appended to the data folder as one more path part.
    auto folder = startup::app_data_dir("/home/someone/.local/share", "com.velmor.app");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, fs::path("/home/someone/.local/share/com.velmor.app"));
    // A null, empty or relative data folder is refused with the same "unknown path" text.
    for (const char* root : {static_cast<const char*>(nullptr), "", "relative/share"}) {
        auto unknown = startup::app_data_dir(root, "com.velmor.app");
        ASSERT_FALSE(unknown);
        EXPECT_EQ(unknown.error(), "unknown path");
    }
}

TEST_F(StoreFolder, CreatesTheFolderWithItsParentsAndTheDatabaseWithItsSchema) {
    const auto folder = root_ / "deep" / "share" / "com.velmor.app";
    // The folder is missing three levels deep, so open_store has to create every parent.
    auto store = startup::open_store(folder);
    ASSERT_TRUE(store) << store.error();
    EXPECT_TRUE(fs::is_regular_file(folder / "velmor.db"));
    auto lock = (*store)->lock();
    ASSERT_TRUE(lock);
    auto settings = db::db_get_settings(**lock);
    ASSERT_TRUE(settings) << settings.error();
    // Reading settings right away, with 60 minutes and inactive, shows the schema was created with
    // a settings row in place.
    EXPECT_EQ(settings->interval_minutes, 60);
    EXPECT_FALSE(settings->is_active);
}

TEST_F(StoreFolder, ReopensAnExistingStoreWithoutChangingItsData) {
    const auto folder = root_ / "com.velmor.app";
    {
        // The first store is closed at the end of this block before the same folder is opened
        // again.
        auto store = startup::open_store(folder);
        ASSERT_TRUE(store) << store.error();
        auto lock = (*store)->lock();
        ASSERT_TRUE(db::db_add_word(**lock, "hola", "hello", "spanish"));
    }
    auto again = startup::open_store(folder);
    ASSERT_TRUE(again) << again.error();
    auto lock = (*again)->lock();
    auto topics = db::db_get_topics(**lock);
    ASSERT_TRUE(topics) << topics.error();
    ASSERT_EQ(topics->size(), 1u);
    // The topic added before the reopen must still be the only one.
    EXPECT_EQ((*topics)[0].topic, "spanish");
}

// This returns only the permission bits: 07777 masks off the file type. If stat fails it returns
// 07777, which no expected mode equals.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 07777;
    return info.st_mode & 07777;
}

// Restores the process's umask when a test is done with it.
struct Umask {
    // umask returns the old mask, which the destructor puts back so later tests are unaffected.
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

TEST_F(StoreFolder, TheFolderTheDatabaseAndItsJournalAreForTheUserOnly) {
    // With a zero umask, the tight modes checked below can only come from what open_store sets
    // itself.
    const Umask permissive(0);
    const auto folder = root_ / "com.velmor.app";
    {
        auto store = startup::open_store(folder);
        ASSERT_TRUE(store) << store.error();
        EXPECT_EQ(mode_of(folder), 0700u);
        EXPECT_EQ(mode_of(folder / "velmor.db"), 0600u);
        // A write transaction left open keeps the rollback journal on disk.
        auto lock = (*store)->lock();
        ASSERT_TRUE(lock);
        // BEGIN without COMMIT leaves a write transaction open, so SQLite keeps the journal file
        // while its mode is checked.
        ASSERT_EQ(sqlite3_exec((*lock)->get(), "BEGIN; INSERT INTO topics (topic) VALUES ('t');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_TRUE(fs::exists(folder / "velmor.db-journal"));
        EXPECT_EQ(mode_of(folder / "velmor.db-journal"), 0600u);
        // The rollback undoes the insert before the lock and store are released.
        sqlite3_exec((*lock)->get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Modes an older version left behind are tightened at the next start.
    fs::permissions(folder, fs::perms(0755));
    // Both the folder and the file are loosened before the second open.
    fs::permissions(folder / "velmor.db", fs::perms(0644));
    {
        auto again = startup::open_store(folder);
        ASSERT_TRUE(again) << again.error();
    }
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "velmor.db"), 0600u);
}

TEST_F(StoreFolder, GivesTheSystemsTextWhenTheFolderCannotBeMade) {
    // A regular file stands where a parent folder must be created.
    std::ofstream(root_ / "a-file") << "not a folder";
    auto store = startup::open_store(root_ / "a-file" / "share" / "com.velmor.app");
    ASSERT_FALSE(store);
    // The error is the system's text for ENOTDIR, passed through unchanged.
    EXPECT_EQ(store.error(), "Not a directory");
}

TEST_F(StoreFolder, GivesTheDatabaseLayersTextWithThePathWhenTheFileCannotBeOpened) {
    const auto folder = root_ / "com.velmor.app";
    // A folder where velmor.db should be makes the database open fail.
    fs::create_directories(folder / "velmor.db");  // a folder where the file should be
    auto store = startup::open_store(folder);
    ASSERT_FALSE(store);
    // Only the ": <path>" part is checked, since the database layer's own wording comes before it.
    EXPECT_NE(store.error().find(": " + (folder / "velmor.db").string()), std::string::npos)
        << store.error();
}

}  // namespace
