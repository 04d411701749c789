// Text of the generated source: byte arrays, the slot table and the two accessor functions.
#include "generated_source.hpp"

#include <fstream>
#include <system_error>

namespace velmor::embed {

namespace fs = std::filesystem;

namespace {

// Writes each byte as "0x" followed by two lowercase hex digits and a comma, 16 per line, each
// line starting on a new indented line. For example, 200 becomes 0xc8 from its high nibble 12 and
// low nibble 8.
void append_bytes(std::string& out, const std::vector<std::uint8_t>& bytes) {
    constexpr char digits[] = "0123456789abcdef";
    constexpr std::size_t per_line = 16;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += i % per_line == 0 ? "\n    " : " ";
        out += "0x";
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
        out += ',';
    }
    out += '\n';
}

// A string literal of any bytes; octal escapes, since a hex escape would swallow a following
// hex digit.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII is kept as is, except the quote and backslash characters, which would
        // end or start an escape.
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            // Always three octal digits, so the escape ends at a known place; for example, a
            // newline (0x0A) becomes \012.
            out += '\\';
            out += static_cast<char>('0' + ((byte >> 6) & 7));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        }
    }
    return out + "\"";
}

// Make-style escaping: a space, '#' or backslash gets a backslash before it, and '$' is doubled.
std::string depfile_escaped(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

std::string generated_source(const GeneratedData& data) {
    std::string out =
        "// Generated at build time by tools/embed: the embedded interface files, their script\n"
        "// digests and the window icon. Rebuilt from its inputs; not to be edited.\n"
        "#include <cstdint>\n#include <span>\n#include <string_view>\n\n"
        "#include \"shell/assets.hpp\"\n\nnamespace velmor::shell {\n\nnamespace {\n";

    for (std::size_t i = 0; i < data.files.size(); ++i) {
        out += "\n// " + data.files[i].key + "\n";
        // Each array is named after the file's index, so the slot entries below can refer back to
        // it.
        out += "constexpr std::uint8_t stored_" + std::to_string(i) + "[] = {";
        append_bytes(out, data.files[i].stored);
        out += "};\n";
    }

    // Slots that no file takes stay empty "{}" entries. slot_of_key[i] picks the slot for file i,
    // and each key's string_view is given an explicit length.
    std::vector<std::string> slots(data.layout.slot_count, "    {},\n");
    for (std::size_t i = 0; i < data.files.size(); ++i) {
        const StoredFile& file = data.files[i];
        slots[data.layout.slot_of_key[i]] =
            "    {std::string_view{" + quoted(file.key) + ", " + std::to_string(file.key.size()) +
            "}, stored_" + std::to_string(i) + ", " + std::to_string(file.plain_size) + "},\n";
    }
    out += "\nconstexpr AssetEntry asset_slots[] = {\n";
    for (const std::string& slot : slots) out += slot;
    // The U suffix makes the seed an unsigned literal.
    out += "};\n\nconstexpr std::uint64_t asset_seed = " + std::to_string(data.layout.seed) +
           "U;\n\nconstexpr std::uint8_t window_icon[] = {";
    append_bytes(out, data.icon_rgba);
    out += "};\n\n}  // namespace\n\n";

    out +=
        "const EmbeddedFiles& embedded_files() {\n"
        "    static const AssetTable table{asset_slots, asset_seed};\n"
        "    static const EmbeddedFiles files{&table, {\n";
    // One entry per digest, in the order the data lists them.
    for (const std::string& hash : data.script_hashes) {
        out += "        {\"script\", " + quoted(hash) + "},\n";
    }
    out +=
        "    }};\n    return files;\n}\n\n"
        "std::span<const std::uint8_t> default_window_icon_rgba() { return window_icon; }\n\n"
        "}  // namespace velmor::shell\n";
    return out;
}

std::string depfile_text(const fs::path& output, const std::vector<fs::path>& inputs) {
    std::string out = depfile_escaped(output.string()) + ":";
    // Each input goes on its own backslash-continued line after the output's target.
    for (const fs::path& input : inputs) out += " \\\n  " + depfile_escaped(input.string());
    return out + "\n";
}

std::expected<void, std::string> write_file(const fs::path& path, const std::string& text) {
    std::error_code made;
    // The error code is checked right after, so a folder that cannot be created is reported
    // without throwing.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), made);
    if (made) return std::unexpected("cannot create " + path.parent_path().string());
    fs::path partial = path;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        // Checking the stream after close catches a failed open, write or final flush.
        if (!out) return std::unexpected("cannot write " + partial.string());
    }
    std::error_code error;
    fs::rename(partial, path, error);
    if (error) {
        // The message is taken before remove reuses the error code; the partial file is then
        // removed as far as possible.
        const std::string reason = error.message();
        fs::remove(partial, error);
        return std::unexpected("cannot write " + path.string() + ": " + reason);
    }
    return {};
}

}  // namespace velmor::embed
