// Fuzz target: the lookup that answers the web view's requests for embedded files, over a small
// fixture folder embedded the same way as the interface. Every request path gets an answer,
// since the main page is always there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/assets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto& files = velmor::shell::embedded_files();
    const std::string_view path(reinterpret_cast<const char*>(bytes), size);
    const auto answer = velmor::shell::lookup_asset(*files.assets, path);
    if (!answer || answer->content_type.empty()) {
        std::fprintf(stderr, "no answer for a request path\n");
        std::abort();
    }
    // The table's own lookups must agree with each other on any key.
    const auto* entry = files.assets->find(path);
    const auto plain = files.assets->get(path);
    if ((entry != nullptr) != plain.has_value()) {
        std::fprintf(stderr, "find and get disagree\n");
        std::abort();
    }
    if (plain && plain->size() != entry->plain_size) {
        std::fprintf(stderr, "a stored file unpacks to a size other than its recorded one\n");
        std::abort();
    }
    return 0;
}
