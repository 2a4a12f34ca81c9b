// background_pixbuf.cpp - background bitmaps through GdkPixbuf's BMP
// loader (see background.h).
#include "background.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "decoded_bitmaps.h"
#include "files.h"

namespace host::panel {

namespace {

// The picture in a BMP file's bytes, through GdkPixbuf.
bool decode_background(const std::vector<std::uint8_t>& bytes, Bitmap& out, std::string& error) {
    GError* failure = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", &failure);
    bool ok = loader != nullptr && gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &failure);
    // Closed in any case, so that the loader lets go of what it holds.
    if (loader != nullptr) ok = gdk_pixbuf_loader_close(loader, ok ? &failure : nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf == nullptr) {
        error = std::string("cannot be read (") + (failure ? failure->message : "no picture in it") +
                "); save it again as an uncompressed 24-bit BMP";
        if (failure) g_error_free(failure);
        if (loader) g_object_unref(loader);
        return false;
    }
    g_object_ref(pixbuf);
    g_object_unref(loader);
    int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    if (width < 1 || height < 1 || width > kMaxBackgroundSide || height > kMaxBackgroundSide ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        error = "is " + std::to_string(width) + " by " + std::to_string(height) + " pixels; at most " +
                std::to_string(kMaxBackgroundSide) + " a side is read";
        g_object_unref(pixbuf);
        return false;
    }
    int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // The colour channels only: an alpha channel (32-bit files) is not the
    // simulator's; black alone is "not drawn".
    for (int y = 0; y < height; ++y) {
        const guint8* row = pixels + static_cast<std::size_t>(y) * stride;
        std::uint8_t* dst = &out.rgb[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) dst[x * 3 + k] = row[x * channels + k];
    }
    g_object_unref(pixbuf);
    return true;
}

}  // namespace

bool read_background(const std::string& path, Bitmap& out, std::string& error) {
    std::string problem;
    auto bytes = read_file_bytes(path, kMaxBackgroundFileBytes, problem);
    if (!bytes) {
        // The diagnostic names the bitmap already: keep the reason.
        error = problem.rfind(path + ": ", 0) == 0 ? problem.substr(path.size() + 2) : problem;
        return false;
    }
    if (bytes->size() < 2 || (*bytes)[0] != 'B' || (*bytes)[1] != 'M') {
        error = "is not a BMP file; the simulator reads BMP backgrounds: save it as a BMP (24-bit)";
        return false;
    }
    auto bitmap = decode_once(BitmapDecoder::kBackground, *bytes, decode_background, error);
    if (!bitmap) return false;
    out = *bitmap;
    return true;
}

}  // namespace host::panel
