// SHA-256 and base64 from GLib.
#include "script_digest.hpp"

#include <glib.h>

#include <array>
#include <memory>

namespace velmor::embed {

// The whole span is hashed in one update. GLib sets length to the 32 SHA-256 digest bytes, and
// these encode to 44 base64 characters. Both buffers are freed by their unique_ptr deleters on
// every return.
std::string script_digest(std::span<const std::uint8_t> plain) {
    const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum{
        g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free};
    g_checksum_update(checksum.get(), plain.data(), static_cast<gssize>(plain.size()));
    std::array<guint8, 32> digest{};
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &length);

    const std::unique_ptr<gchar, decltype(&g_free)> base64{g_base64_encode(digest.data(), length),
                                                           &g_free};
    return "'sha256-" + std::string(base64.get()) + "'";
}

}  // namespace velmor::embed
