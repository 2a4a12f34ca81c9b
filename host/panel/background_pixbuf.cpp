// background_pixbuf.cpp - background bitmaps through GdkPixbuf's BMP
// loader (see background.h).
#include "background.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace host::panel {

bool read_background(const std::string& path, Bitmap& out, std::string& error) {
    GError* failure = nullptr;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
    if (format == nullptr) {
        error = "not an image file panelhost can read; save it as a BMP (24-bit)";
        return false;
    }
    gchar* format_name = gdk_pixbuf_format_get_name(format);
    bool bmp = std::string(format_name) == "bmp";
    g_free(format_name);
    if (!bmp) {
        error = "not a BMP file; the simulator reads BMP backgrounds: save it as a BMP (24-bit)";
        return false;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &failure);
    if (pixbuf == nullptr) {
        error = std::string("cannot be read (") + (failure ? failure->message : "unknown reason") +
                "); save it again as an uncompressed 24-bit BMP";
        if (failure) g_error_free(failure);
        return false;
    }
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

}  // namespace host::panel
