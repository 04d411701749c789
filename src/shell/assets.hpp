// The embedded interface files: brotli streams under their paths, found through a perfect hash
// made at build time, and the lookup that answers the web view's requests for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::shell {

// One stored file: its key ("/index.html", "/assets/main-....js", ...) and its brotli stream.
struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> stored;
    std::size_t plain_size = 0;
};

// The table of stored files; read-only, any thread.
class AssetTable {
  public:
    // `slots` is indexed by the perfect hash of a key (see tools/embed); empty slots have an
    // empty key. `seed` parameterises that hash.
    AssetTable(std::span<const AssetEntry> slots, std::uint64_t seed)
        : slots_(slots), seed_(seed) {}

    // The entry stored under `key`, or null. Constant time.
    const AssetEntry* find(std::string_view key) const;
    // A fresh copy of the plain bytes under `key`; none when absent or when the stream is damaged.
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
    // Every stored entry, in slot order.
    std::vector<const AssetEntry*> entries() const;

    // The slot of `key` in a table of `slot_count` (> 0) slots under `seed`. Shared with
    // tools/embed, which searches for a seed that gives every key a slot of its own.
    static constexpr std::size_t slot_of(std::string_view key, std::uint64_t seed,
                                         std::size_t slot_count) {
        // FNV-1a over the key, started from the seed, then a 64-bit finaliser so that the low
        // bits, which pick the slot, depend on every byte.
        std::uint64_t hash = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
        for (const char c : key) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ULL;
        }
        hash ^= hash >> 30;
        hash *= 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 27;
        hash *= 0x94d049bb133111ebULL;
        hash ^= hash >> 31;
        return static_cast<std::size_t>(hash % slot_count);
    }

  private:
    std::span<const AssetEntry> slots_;
    std::uint64_t seed_;
};

// "'sha256-" + base64 of the SHA-256 of a plain script module + "'".
struct ScriptHash {
    std::string kind;  // always "script"
    std::string digest;
};

// What the build embeds: the table and the digests (About module, shared module, main module).
struct EmbeddedFiles {
    const AssetTable* assets = nullptr;
    std::vector<ScriptHash> script_hashes;
};

// The answer to one request for an embedded file.
struct AssetResponse {
    std::vector<std::uint8_t> body;
    std::string content_type;
};

// Any thread. Resolves `request_path` (the URI's path, still percent-encoded) by the candidate
// rules: name, name + ".html", name + "/index.html", "index.html". Always answers, since the
// main page is always present; none only when even that is missing or damaged.
std::optional<AssetResponse> lookup_asset(const AssetTable& table, std::string_view request_path);

// Defined by the generated source of the build (target velmor_embedded_files).
const EmbeddedFiles& embedded_files();

// The 32 x 32 RGBA window icon (4096 bytes, rows top to bottom), generated at build time.
std::span<const std::uint8_t> default_window_icon_rgba();

}  // namespace velmor::shell
