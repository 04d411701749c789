// The embedded table holds every fixture file under its key, decompresses each to its plain
// bytes, carries the script digests in module order, and treats a damaged stream as absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fixture_files.hpp"
#include "shell/assets.hpp"

namespace {

using velmor::shell::AssetEntry;
using velmor::shell::AssetTable;
using velmor::shell::embedded_files;
using velmor::shell::lookup_asset;
using velmor::test::file_bytes;
using velmor::test::fixture_folder;

// Dereferences the embedded table's asset pointer without a check, so every test here needs the
// embedded files to carry a table.
const AssetTable& fixture_table() {
    return *embedded_files().assets;
}

// Stored keys begin with "/", which is cut off to get a path relative to the fixture folder:
// "/about.html" reads fixture_folder() / "about.html". The key must not be empty, or substr(1)
// throws std::out_of_range.
std::vector<std::uint8_t> fixture_bytes(std::string_view key) {
    return file_bytes(fixture_folder() / std::string(key.substr(1)));
}

TEST(AssetTable, HoldsEveryFixtureFileUnderItsKey) {
    std::vector<std::string> stored;
    for (const AssetEntry* entry : fixture_table().entries()) stored.emplace_back(entry->key);
    // Entries come out in slot order, so sorting makes the comparison independent of the hash
    // layout; the test passes only when keys_below lists the keys in the same sorted order.
    std::ranges::sort(stored);
    EXPECT_EQ(stored, velmor::test::keys_below(fixture_folder()));
}

TEST(AssetTable, EveryEntryDecompressesToItsPlainBytes) {
    for (const AssetEntry* entry : fixture_table().entries()) {
        SCOPED_TRACE(entry->key);
        const auto plain = fixture_table().get(entry->key);
        ASSERT_TRUE(plain.has_value());
        // The recorded plain_size is checked as well as the bytes, so a wrong size fails even when
        // decompression succeeds.
        EXPECT_EQ(plain->size(), entry->plain_size);
        EXPECT_EQ(*plain, fixture_bytes(entry->key));
    }
}

TEST(AssetTable, FindsStoredKeysOnlyByTheirExactText) {
    for (const AssetEntry* entry : fixture_table().entries()) {
        EXPECT_EQ(fixture_table().find(entry->key), entry) << entry->key;
    }
    // These are forms that lookup_asset would normalise or fall back on (no leading slash,
    // trailing slash, other case, a folder). find and get must reject them, because they match
    // stored keys only as exact text.
    for (const std::string_view absent :
         {"", "/", "index.html", "/index.htm", "/INDEX.html", "/index.html/", "/assets/"}) {
        EXPECT_EQ(fixture_table().find(absent), nullptr) << absent;
        EXPECT_FALSE(fixture_table().get(absent).has_value()) << absent;
    }
}

TEST(ScriptHashes, AreTheDigestsOfTheModulesInAboutSharedMainOrder) {
    const std::string_view modules[] = {"/assets/about-Za1b2C3d.js", "/assets/index-Tu4vWx9y.js",
                                        "/assets/main-Mn0pQr-s.js"};
    const auto& hashes = embedded_files().script_hashes;
    // The digest list follows the key order of the modules shown (about, index, main), not the
    // order of slots in the table.
    ASSERT_EQ(hashes.size(), std::size(modules));
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        SCOPED_TRACE(modules[i]);
        EXPECT_EQ(hashes[i].kind, "script");
        EXPECT_EQ(hashes[i].digest.size(), 53U);
        EXPECT_EQ(hashes[i].digest, velmor::test::sha256_digest_text(fixture_bytes(modules[i])));
    }
}

// A table built by hand: each entry in the slot its key hashes to, under the first seed that
// separates the keys.
class HandBuiltTable {
  public:
    // Tries seeds 0, 1, 2, … in turn, placing each entry in slot slot_of(key, seed, count) of a
    // vector with exactly one slot per entry. A slot whose key is already non-empty is a
    // collision, and the next seed is tried. The loop ends only at a seed that separates all keys,
    // so the entries need distinct, non-empty keys.
    explicit HandBuiltTable(const std::vector<AssetEntry>& entries) {
        for (seed_ = 0;; ++seed_) {
            // The slots are reset on each attempt because all_of stops at the first collision and
            // leaves a partly filled vector behind.
            slots_.assign(entries.size(), AssetEntry{});
            const bool separated = std::ranges::all_of(entries, [&](const AssetEntry& entry) {
                AssetEntry& slot = slots_[AssetTable::slot_of(entry.key, seed_, slots_.size())];
                if (!slot.key.empty()) return false;
                slot = entry;
                return true;
            });
            if (separated) return;
        }
    }
    AssetTable table() const { return AssetTable(slots_, seed_); }

  private:
    std::vector<AssetEntry> slots_;
    std::uint64_t seed_ = 0;
};

// Reuses a fixture entry's compressed stream and plain size under a new key, so hand-built tables
// can serve known contents under any name. A missing fixture key is recorded as a test failure and
// yields an empty entry instead of a null dereference.
AssetEntry stored_as(std::string_view key, std::string_view fixture_key) {
    const AssetEntry* entry = fixture_table().find(fixture_key);
    EXPECT_NE(entry, nullptr) << fixture_key;
    return entry == nullptr ? AssetEntry{} : AssetEntry{key, entry->stored, entry->plain_size};
}

struct DamageCase {
    std::string_view name;
    std::vector<std::uint8_t> stream;
};

// Every variant is built from the valid stored stream of "/about.html": two truncations, an empty
// stream, one extra trailing byte, and the page's uncompressed bytes.
std::vector<DamageCase> damaged_streams() {
    const auto good = fixture_table().find("/about.html")->stored;
    std::vector<std::uint8_t> whole(good.begin(), good.end());
    std::vector<std::uint8_t> trailing = whole;
    trailing.push_back(0);
    const auto page = fixture_bytes("/about.html");
    return {
        {"cut in half", {whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)}},
        {"last byte missing", {whole.begin(), whole.end() - 1}},
        {"empty", {}},
        {"a byte after the end", trailing},
        {"not brotli at all", {page.begin(), page.end()}},
    };
}

TEST(AssetTable, TreatsADamagedStreamAsAbsentAndFallsBackToTheMainPage) {
    for (const DamageCase& damage : damaged_streams()) {
        SCOPED_TRACE(damage.name);
        const HandBuiltTable built({stored_as("/index.html", "/index.html"),
                                    AssetEntry{"/about.html", damage.stream, 231}});
        const AssetTable table = built.table();
        // The entry is still found by key; only its decompression fails. lookup_asset must then
        // treat the file as absent for both the short and the full name.
        ASSERT_NE(table.find("/about.html"), nullptr);
        EXPECT_FALSE(table.get("/about.html").has_value());
        for (const std::string_view request : {"/about", "/about.html"}) {
            const auto response = lookup_asset(table, request);
            ASSERT_TRUE(response.has_value()) << request;
            EXPECT_EQ(response->body, fixture_bytes("/index.html")) << request;
            EXPECT_EQ(response->content_type, "text/html") << request;
        }
    }
}

TEST(AssetLookup, HasNoAnswerWhenTheMainPageItselfIsDamaged) {
    const std::vector<std::uint8_t> nothing;
    const HandBuiltTable built({AssetEntry{"/index.html", nothing, 316}});
    // With the main page's stream empty, the fallback itself fails, so even the root and an
    // interface route get no answer.
    EXPECT_FALSE(lookup_asset(built.table(), "/").has_value());
    EXPECT_FALSE(lookup_asset(built.table(), "/settings").has_value());
}

TEST(AssetLookup, HasNoAnswerFromAnEmptyTable) {
    const AssetTable empty({}, 0);
    EXPECT_EQ(empty.find("/index.html"), nullptr);
    EXPECT_FALSE(lookup_asset(empty, "/").has_value());
}

// Decoded escapes are read as UTF-8: valid sequences name files with such names, and each
// invalid sequence (its longest well-formed start, or a single byte) becomes one U+FFFD.
TEST(AssetLookup, ReadsDecodedPathsAsUtf8WithReplacement) {
    // Three names besides the main page: "café.html" in UTF-8, one U+FFFD, and two U+FFFD. The
    // number of replacement characters a request decodes to picks the file served.
    const HandBuiltTable built({
        stored_as("/index.html", "/index.html"),
        stored_as("/caf\xC3\xA9.html", "/about.html"),
        stored_as("/\xEF\xBF\xBD.html", "/guide/index.html"),
        stored_as("/\xEF\xBF\xBD\xEF\xBF\xBD.html", "/assets/mark.svg"),
    });
    const AssetTable table = built.table();
    const struct {
        std::string_view request;
        std::string_view served;
    } cases[] = {
        {"/caf%C3%A9", "/about.html"},
        {"/caf\xC3\xA9.html", "/about.html"},
        {"/%FF", "/guide/index.html"},
        {"/%E2%82.html", "/guide/index.html"},  // a three-byte sequence cut short
        {"/%F0%9F%98", "/guide/index.html"},    // a four-byte sequence cut short
        {"/%C0%AF", "/assets/mark.svg"},        // an overlong form: two bad bytes
        {"/%E0%80", "/assets/mark.svg"},        // an overlong start: two bad bytes
        {"/\xFF\xFE", "/assets/mark.svg"},      // raw invalid bytes are treated alike
        {"/%ED%A0%80", "/index.html"},          // a surrogate: three bad bytes, no file
        {"/caf%E9", "/index.html"},             // Latin-1, not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto response = lookup_asset(table, c.request);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->body, fixture_bytes(c.served));
    }
}

}  // namespace
