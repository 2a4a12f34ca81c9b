// PNG files as the host encodes them read back, through another decoder
// (Cairo's, on libpng), to exactly the pixels drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "png_writer.h"

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

struct Reader {
    const std::vector<unsigned char>& bytes;
    std::size_t at = 0;
};

cairo_status_t read_bytes(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

TEST(PngWriter, ReadsBackToTheSamePixels) {
    // Odd sizes, one pixel wide or high, and every byte value in every
    // channel, so that the "up" filter wraps around in both directions.
    for (auto [w, h] : {std::pair{1, 1}, {257, 3}, {3, 300}, {64, 64}}) {
        Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
        cairo_surface_flush(s.get());
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s.get()) +
                                                         static_cast<std::size_t>(y) * cairo_image_surface_get_stride(s.get()));
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<std::uint32_t>((x * 7 + y * 13) & 0xff) << 16 |
                         static_cast<std::uint32_t>((x * 255 + y * 3) & 0xff) << 8 |
                         static_cast<std::uint32_t>((x ^ y * 31) & 0xff);
        }
        cairo_surface_mark_dirty(s.get());
        for (int level : {1, host::kPngCompression, 12}) {
            std::vector<unsigned char> png = host::encode_png(s.get(), level);
            Reader reader{png};
            Surface back(cairo_image_surface_create_from_png_stream(read_bytes, &reader), cairo_surface_destroy);
            ASSERT_EQ(cairo_surface_status(back.get()), CAIRO_STATUS_SUCCESS) << w << "x" << h << " level " << level;
            ASSERT_EQ(cairo_image_surface_get_width(back.get()), w);
            ASSERT_EQ(cairo_image_surface_get_height(back.get()), h);
            EXPECT_EQ(reader.at, png.size()) << "bytes after the image's end";
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    auto pixel = [&](cairo_surface_t* from) {
                        return reinterpret_cast<const std::uint32_t*>(
                                   cairo_image_surface_get_data(from) +
                                   static_cast<std::size_t>(y) * cairo_image_surface_get_stride(from))[x] &
                               0xffffff;
                    };
                    wrong += pixel(back.get()) != pixel(s.get());
                }
            EXPECT_EQ(wrong, 0) << w << "x" << h << " level " << level;
        }
    }
}

}  // namespace
