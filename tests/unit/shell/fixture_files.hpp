// Small helpers shared by the asset tests: reading fixture files and computing script digests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace velmor::test {

std::filesystem::path fixture_folder();
// The bytes of `path`; an empty vector (and a test failure) when it cannot be read.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
// Every file below `folder`, as "/" + its relative path.
std::vector<std::string> keys_below(const std::filesystem::path& folder);
// "'sha256-" + base64 of the SHA-256 of `bytes` + "'", computed with GLib's GChecksum.
std::string sha256_digest_text(std::span<const std::uint8_t> bytes);

}  // namespace velmor::test
