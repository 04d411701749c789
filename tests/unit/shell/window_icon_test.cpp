// The raw window icon is the committed 32 x 32 PNG decoded at build time: RGBA, rows top to
// bottom, transparent outside its curved corners.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "shell/assets.hpp"

namespace {

using velmor::shell::default_window_icon_rgba;

// The icon's width and height in pixels.
constexpr int side = 32;

// Pixels are packed RGBA in rows, so pixel (x, y) starts at byte (y * 32 + x) * 4, and +3 picks
// alpha. For example, (31, 0) gives byte 127.
std::uint8_t alpha_at(int x, int y) {
    return default_window_icon_rgba()[static_cast<std::size_t>((y * side + x) * 4 + 3)];
}

TEST(WindowIcon, Is32By32PixelsOfFourBytes) {
    // 32 × 32 pixels × 4 bytes = 4096.
    EXPECT_EQ(default_window_icon_rgba().size(), 4096U);
}

TEST(WindowIcon, HasTransparentCornersAndAnOpaqueMiddle) {
    for (const auto& [x, y] :
         {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}}) {
        EXPECT_EQ(alpha_at(x, y), 0) << x << "," << y;
    }
    // The centre and the middle of the top row are fully opaque: only the corners curve away from
    // the edge.
    EXPECT_EQ(alpha_at(side / 2, side / 2), 255);
    EXPECT_EQ(alpha_at(side / 2, 0), 255);
}

TEST(WindowIcon, MatchesThePngDecodedIndependently) {
    GError* error = nullptr;
    // The PNG is decoded with gdk-pixbuf, separately from the build-time decoder, to compare the
    // two pixel by pixel.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(VELMOR_WINDOW_ICON_PNG, &error);
    ASSERT_NE(pixbuf, nullptr) << (error != nullptr ? error->message : "");
    ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), side);
    ASSERT_EQ(gdk_pixbuf_get_height(pixbuf), side);
    // Four channels means the PNG has alpha, which the x * 4 offsets below rely on.
    ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // A pixbuf row may be padded past width × 4 bytes, so the expected pixel uses the stride while
    // the icon's rows are packed.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const auto icon = default_window_icon_rgba();
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const guint8* expected = pixels + y * stride + x * 4;
            const std::uint8_t* actual = &icon[static_cast<std::size_t>((y * side + x) * 4)];
            ASSERT_EQ(actual[3], expected[3]) << "alpha at " << x << "," << y;
            if (expected[3] == 0) continue;  // the colour of an invisible pixel is free
            for (int channel = 0; channel < 3; ++channel) {
                ASSERT_EQ(actual[channel], expected[channel])
                    << "channel " << channel << " at " << x << "," << y;
            }
        }
    }
    g_object_unref(pixbuf);
}

}  // namespace
