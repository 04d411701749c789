// Fuzz target: the hand-over message a second start sends over the instance socket. Raw bytes go
// through the header and text readers; whatever is read must survive a write and a second read
// unchanged, and whatever the writer makes from any directory and arguments must read back.
#include <fuzzer/FuzzedDataProvider.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/single_instance/handover_message.hpp"

namespace {

using velmor::single_instance::decode_handover_text;
using velmor::single_instance::encode_handover;
using velmor::single_instance::Handover;
using velmor::single_instance::handover_header_size;
using velmor::single_instance::handover_text_length;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Reads a whole message (header and text) as the listener does; none when it is refused.
std::optional<Handover> read_message(std::span<const std::uint8_t> message) {
    if (message.size() < handover_header_size) return std::nullopt;
    auto length = handover_text_length(message.first<handover_header_size>());
    if (!length) return std::nullopt;
    if (message.size() - handover_header_size != *length) return std::nullopt;
    auto read = decode_handover_text(message.subspan(handover_header_size));
    if (!read) return std::nullopt;
    return *read;
}

bool same(const Handover& a, const Handover& b) {
    return a.cwd == b.cwd && a.args == b.args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::span<const std::uint8_t> input(bytes, size);
    if (size > 0 && bytes[0] == 'W') {
        // Writer first: a directory and arguments of any bytes.
        FuzzedDataProvider data(bytes + 1, size - 1);
        const std::string cwd = data.ConsumeRandomLengthString(256);
        std::vector<std::string> args;
        while (data.remaining_bytes() > 0 && args.size() < 64) {
            args.push_back(data.ConsumeRandomLengthString(128));
        }
        const auto message = encode_handover(cwd, args);
        const auto read = read_message(message);
        if (!read) fault("a written hand-over message is refused by the reader");
        // A separator inside a segment cannot be told from one between segments.
        const auto plain = [](const std::string& text) {
            return text.find('|') == std::string::npos &&
                   g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
        };
        if (plain(cwd) && read->cwd != cwd) fault("the working directory changed on the way");
        std::size_t text_size = cwd.size() + 1;
        for (const auto& arg : args) text_size += arg.size() + 1;
        const bool fits = text_size <= velmor::single_instance::handover_max_text;
        if (plain(cwd) && fits && std::all_of(args.begin(), args.end(), plain) &&
            read->args != args) {
            fault("the arguments changed on the way");
        }
        return 0;
    }

    // Reader first: the header alone, then header and text.
    if (size >= handover_header_size) {
        (void)handover_text_length(input.first<handover_header_size>());
        (void)decode_handover_text(input.subspan(handover_header_size));
    }
    const auto read = read_message(input);
    if (!read) return 0;
    // Segments never hold the separator, so a message read once reads back the same.
    const auto again = read_message(encode_handover(read->cwd, read->args));
    if (!again || !same(*read, *again)) fault("a hand-over message changed on a second round");
    return 0;
}
