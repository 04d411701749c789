// The embedded-file table (constant-time key lookup, brotli decompression on every read) and the
// resolution of a web view's request path to one of its entries.
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "common/utf8.hpp"

namespace velmor::shell {

namespace {

// Lets unique_ptr destroy the decoder on every return path of decompress, including the early
// failures.
struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// The whole stream into a buffer that starts at the stored size and doubles when full. A stream
// that ends early, is malformed or has bytes after its end is damaged: none.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stored) {
    const Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) return std::nullopt;

    // Starting at no less than one byte means a zero-length stored stream still has room, and
    // doubling never stays at zero.
    std::vector<std::uint8_t> plain(std::max<std::size_t>(stored.size(), 1));
    const std::uint8_t* next_in = stored.data();
    std::size_t available_in = stored.size();
    std::size_t written = 0;
    for (;;) {
        std::uint8_t* next_out = plain.data() + written;
        std::size_t available_out = plain.size() - written;
        // Each call continues the same stream. next_in and available_in carry over from the
        // previous call, and output resumes at `written`.
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // The bytes produced so far follow from how much output space is left.
        written = plain.size() - available_out;
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Input left over after a complete stream counts as damage, so no data is
                // returned.
                if (available_in != 0) return std::nullopt;
                plain.resize(written);
                return plain;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                // Doubles the buffer when it fills, so 100 stored bytes give room for 100, then
                // 200, then 400.
                plain.resize(plain.size() * 2);
                break;
            // All input was consumed before the stream ended, which means the stream was cut
            // short.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

// Returns -1 for any character that is not a hex digit, so the caller keeps the '%' as it is.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The "%" needs two characters after it. For example, "a%2Fb" becomes "a/b", and key_of
        // then treats the decoded '/' as a separator.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// "/" followed by the path's components joined with "/". Both "/" and "\" separate; empty and
// "." components are no components, as in any path.
std::string key_of(std::string_view path) {
    std::string key;
    while (!path.empty()) {
        // For example, "docs//./a\\b.html" gives "/docs/a/b.html".
        const std::size_t end = path.find_first_of("/\\");
        const std::string_view component = path.substr(0, end);
        if (!component.empty() && component != ".") {
            key.push_back('/');
            key.append(component);
        }
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
    }
    // A path with no components, such as "" or "./", maps to "/".
    return key.empty() ? std::string("/") : key;
}

struct ContentType {
    std::string_view extension;
    std::string_view type;
};

constexpr ContentType content_types[] = {
    {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
    {".png", "image/png"},  {".svg", "image/svg+xml"},
};

// Matches by suffix, case-sensitively, taking the first type that fits. For example, "/app.JS"
// gets "application/octet-stream".
std::string content_type_of(std::string_view key) {
    for (const ContentType& known : content_types) {
        if (key.ends_with(known.extension)) return std::string(known.type);
    }
    return "application/octet-stream";
}

}  // namespace

// Each key has exactly one slot, chosen by slot_of with the table's seed, and there is no probing.
// The slot must hold this very key, and an empty key marks an unused slot.
const AssetEntry* AssetTable::find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const AssetEntry& entry = slots_[slot_of(key, seed_, slots_.size())];
    if (entry.key.empty() || entry.key != key) return nullptr;
    return &entry;
}

// Decompresses on every call. Returns none both for a missing key and for a damaged stream.
std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (entry == nullptr) return std::nullopt;
    return decompress(entry->stored);
}

// Returns entries in slot order, skipping the unused slots.
std::vector<const AssetEntry*> AssetTable::entries() const {
    std::vector<const AssetEntry*> stored;
    for (const AssetEntry& entry : slots_) {
        if (!entry.key.empty()) stored.push_back(&entry);
    }
    return stored;
}

// Tries four keys in turn. For "/about/" these are "/about", "/about.html", "/about/index.html"
// and "/index.html". A missing or damaged candidate falls through to the next, so unknown paths
// get the main page; there is no response only when even that fails.
std::optional<AssetResponse> lookup_asset(const AssetTable& table, std::string_view request_path) {
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    const std::string path = common::replace_invalid_utf8(percent_decode(request_path));

    std::string_view name = path;
    // Removes one leading '/' so that an empty name can be told apart and replaced by the main
    // page.
    if (name.starts_with('/')) name.remove_prefix(1);
    const std::string main_page = "index.html";
    const std::string chosen = name.empty() ? main_page : std::string(name);

    const std::string candidates[] = {chosen, chosen + ".html", chosen + "/index.html", main_page};
    for (const std::string& candidate : candidates) {
        const std::string key = key_of(candidate);
        if (auto plain = table.get(key)) {
            return AssetResponse{std::move(*plain), content_type_of(key)};
        }
    }
    return std::nullopt;
}

}  // namespace velmor::shell
