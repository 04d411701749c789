// Build-time generator: turns a folder of built interface files and the window icon into one C++
// source defining the embedded asset table, the script digests and the raw icon pixels.
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brotli_stream.hpp"
#include "generated_source.hpp"
#include "icon_pixels.hpp"
#include "input_folder.hpp"
#include "interface_files.hpp"
#include "script_digest.hpp"
#include "slot_layout.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velmor::embed;

// Printed after any option error.
constexpr std::string_view usage =
    "usage: velmor_embed --input FOLDER --icon PNG --output FILE [--depfile FILE] [--lenient]\n"
    "  --lenient  embed whatever FOLDER holds instead of requiring the interface's file set";

struct Options {
    fs::path input;
    fs::path icon;
    fs::path output;
    std::optional<fs::path> depfile;
    bool lenient = false;
};

// Index 0, the program name, is skipped. Every option except --lenient takes the next argument as
// its value, even one starting with "--". A repeated option keeps its last value.
std::expected<Options, std::string> parse_options(std::span<char* const> args) {
    Options options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--lenient") {
            options.lenient = true;
            continue;
        }
        // Triggered, for example, by "--icon" given as the last argument.
        if (i + 1 >= args.size()) return std::unexpected("missing value after " + std::string(arg));
        // Advancing i here keeps the value from being read as an option.
        const fs::path value = args[++i];
        if (arg == "--input") {
            options.input = value;
        } else if (arg == "--icon") {
            options.icon = value;
        } else if (arg == "--output") {
            options.output = value;
        } else if (arg == "--depfile") {
            options.depfile = value;
        } else {
            // The name is checked only after a value has been taken, so "--bogus" at the end
            // reports a missing value instead.
            return std::unexpected("unknown option " + std::string(arg));
        }
    }
    if (options.input.empty() || options.icon.empty() || options.output.empty()) {
        return std::unexpected("--input, --icon and --output are required");
    }
    return options;
}

// Steps run in this order: read, check, compress, slot layout, digests, icon, output, depfile. Any
// failure before write_file leaves the output untouched. A depfile failure comes after the output
// is already written.
std::expected<void, std::string> generate(const Options& options) {
    auto folder = read_input_folder(options.input);
    if (!folder) return std::unexpected(folder.error());

    std::vector<std::string> names;
    // names stays parallel to folder->files, so indices from script_module_order select the right
    // file.
    for (const InputFile& file : folder->files) names.push_back(file.relative);
    if (!options.lenient) {
        if (auto checked = check_interface_files(names); !checked) {
            return std::unexpected(checked.error() + " in " + options.input.string());
        }
    }

    GeneratedData data;
    std::vector<std::string> keys;
    for (const InputFile& file : folder->files) {
        auto stored = brotli_compress(file.bytes);
        if (!stored) return std::unexpected(file.relative + ": " + stored.error());
        // "index.html" becomes key "/index.html". keys stay parallel to data.files, so the
        // layout's slot_of_key[i] belongs to data.files[i].
        keys.push_back("/" + file.relative);
        // Each file stores the compressed bytes together with its uncompressed size.
        data.files.push_back({keys.back(), std::move(*stored), file.bytes.size()});
    }
    auto layout = find_slot_layout(keys);
    if (!layout) return std::unexpected(layout.error());
    data.layout = std::move(*layout);

    // Digests are appended in module order, not folder order.
    for (const std::size_t module : script_module_order(names)) {
        data.script_hashes.push_back(script_digest(folder->files[module].bytes));
    }

    auto icon = read_icon_rgba(options.icon);
    if (!icon) return std::unexpected(icon.error());
    data.icon_rgba = std::move(*icon);

    if (auto written = write_file(options.output, generated_source(data)); !written) {
        return written;
    }
    if (!options.depfile) return {};

    // The depfile names every directory, every embedded file and the icon as inputs of the output.
    std::vector<fs::path> inputs = folder->directories;
    for (const InputFile& file : folder->files) inputs.push_back(file.path);
    inputs.push_back(options.icon);
    return write_file(*options.depfile, depfile_text(options.output, inputs));
}

}  // namespace

int main(int argc, char** argv) {
    const auto options =
        parse_options(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    if (!options) {
        std::cerr << "velmor_embed: " << options.error() << '\n' << usage << '\n';
        return EXIT_FAILURE;
    }
    if (auto generated = generate(*options); !generated) {
        std::cerr << "velmor_embed: " << generated.error() << '\n';
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
