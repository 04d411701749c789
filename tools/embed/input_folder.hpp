// Reads a folder of files to embed: every regular file below it, with its path relative to it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace velmor::embed {

struct InputFile {
    std::string relative;  // "/"-separated, no leading "/": "assets/main-AbCd1234.js"
    std::filesystem::path path;
    std::vector<std::uint8_t> bytes;
};

struct InputFolder {
    std::vector<InputFile> files;                    // sorted by `relative`
    std::vector<std::filesystem::path> directories;  // the folder itself and every sub-folder
};

// Fails on a missing folder, an unreadable file, or an entry that is neither file nor folder.
std::expected<InputFolder, std::string> read_input_folder(const std::filesystem::path& root);

}  // namespace velmor::embed
