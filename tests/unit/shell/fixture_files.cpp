// Fixture reading and digest computation for the asset tests.
#include "fixture_files.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace velmor::test {

std::filesystem::path fixture_folder() {
    // Returns the value of the VELMOR_ASSET_FIXTURE macro as a path.
    return VELMOR_ASSET_FIXTURE;
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened records a test failure but does not stop the test; the failed
    // stream then yields an empty vector.
    EXPECT_TRUE(in) << "cannot open " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> keys_below(const std::filesystem::path& folder) {
    std::vector<std::string> keys;
    // Walks all subfolders and keeps only regular files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // generic_string uses '/' separators, so for example <folder>/js/app.js becomes
            // "/js/app.js".
            keys.push_back("/" + entry.path().lexically_relative(folder).generic_string());
        }
    }
    // Sorted, so the result does not depend on the order in which the directory is walked.
    std::ranges::sort(keys);
    return keys;
}

std::string sha256_digest_text(std::span<const std::uint8_t> bytes) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, bytes.data(), static_cast<gssize>(bytes.size()));
    std::array<guint8, 32> digest{};
    // The length is in and out: it starts at the buffer size, 32 bytes for SHA-256, and holds the
    // digest's length afterwards.
    gsize length = digest.size();
    g_checksum_get_digest(checksum, digest.data(), &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest.data(), length);
    // Wrapped as 'sha256-<base64>', the hash-source form that Content Security Policy uses.
    std::string text = "'sha256-" + std::string(base64) + "'";
    g_free(base64);
    return text;
}

}  // namespace velmor::test
