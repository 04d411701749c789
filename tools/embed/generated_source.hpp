// Writes what the generator produces: the C++ source of the embedded data and its depfile.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "slot_layout.hpp"

namespace velmor::embed {

struct StoredFile {
    std::string key;  // "/" + relative path
    std::vector<std::uint8_t> stored;
    std::size_t plain_size = 0;
};

struct GeneratedData {
    std::vector<StoredFile> files;
    SlotLayout layout;                       // slots of `files`, in the same order
    std::vector<std::string> script_hashes;  // About module, shared module, main module
    std::vector<std::uint8_t> icon_rgba;     // 4096 bytes
};

// The source defining `embedded_files()` and `default_window_icon_rgba()` over the data.
std::string generated_source(const GeneratedData& data);

// A depfile ("output: input ...") naming every input, so any change regenerates the source.
std::string depfile_text(const std::filesystem::path& output,
                         const std::vector<std::filesystem::path>& inputs);

// Writes `text` beside `path` and renames it into place, so a failed run leaves no partial file.
std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            const std::string& text);

}  // namespace velmor::embed
