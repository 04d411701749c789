// Walks the input folder with error codes (nothing throws) and reads each file whole.
#include "input_folder.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velmor::embed {

namespace fs = std::filesystem;

namespace {

std::expected<std::vector<std::uint8_t>, std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot open " + path.string());
    // Reads until end of file. Reaching the end is expected, so only bad() is treated as a read
    // error.
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad()) return std::unexpected("cannot read " + path.string());
    return bytes;
}

}  // namespace

// The root is listed first among the directories, followed by each subfolder as it is found. Any
// entry that is neither a directory nor a regular file fails the whole read. fs::status follows
// symlinks, so a link to a file is read as a file under the link's own path.
std::expected<InputFolder, std::string> read_input_folder(const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        return std::unexpected("input folder " + root.string() + " does not exist");
    }

    InputFolder folder;
    folder.directories.push_back(root);
    fs::recursive_directory_iterator walk(root, error);
    // The loop stops on an iteration error or a status error; both are reported once after the
    // loop.
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::path& path = walk->path();
        const fs::file_status status = fs::status(path, error);
        if (error) break;
        if (fs::is_directory(status)) {
            folder.directories.push_back(path);
            continue;
        }
        if (!fs::is_regular_file(status)) {
            return std::unexpected(path.string() + " is neither a file nor a folder");
        }
        auto bytes = read_bytes(path);
        if (!bytes) return std::unexpected(bytes.error());
        // The relative key uses forward slashes on every platform.
        folder.files.push_back(
            {path.lexically_relative(root).generic_string(), path, std::move(*bytes)});
    }
    if (error) return std::unexpected("cannot list " + root.string() + ": " + error.message());

    // Sorting by relative path makes the output order independent of the order in which the
    // directory walk returns entries.
    std::ranges::sort(folder.files, {}, &InputFile::relative);
    return folder;
}

}  // namespace velmor::embed
