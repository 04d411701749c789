// One-shot brotli compression with libbrotlienc.
#include "brotli_stream.hpp"

#include <brotli/encode.h>

namespace velmor::embed {

std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(
    std::span<const std::uint8_t> plain) {
    constexpr int quality = 11;
    constexpr int window_bits = 22;
    // The encoder's bound function returns 0 when no bound can be given for an input this large,
    // so the zero-sized buffer case is rejected before any encoding.
    const std::size_t bound = BrotliEncoderMaxCompressedSize(plain.size());
    if (bound == 0) return std::unexpected("file too large to compress");

    std::vector<std::uint8_t> stored(bound);
    // On input this is the buffer's capacity; the encoder replaces it with the number of bytes it
    // actually wrote, and the buffer is trimmed to that size below.
    std::size_t stored_size = stored.size();
    if (BrotliEncoderCompress(quality, window_bits, BROTLI_MODE_GENERIC, plain.size(), plain.data(),
                              &stored_size, stored.data()) != BROTLI_TRUE) {
        return std::unexpected("brotli compression failed");
    }
    stored.resize(stored_size);
    return stored;
}

}  // namespace velmor::embed
