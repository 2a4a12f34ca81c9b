// png_writer.cpp - see png_writer.h.
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "files.h"
#include "host.h"

namespace host {

void write_png(cairo_surface_t* surface, const std::string& path, int compression) {
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr || cairo_image_surface_get_format(surface) == CAIRO_FORMAT_INVALID)
        throw HostError("cannot write " + path + ": the image was never drawn");
    // Written beside its place and renamed there only when whole: a failed
    // write leaves the file that stood there before.
    std::optional<AtomicFile> file;
    try {
        file.emplace(path);
    } catch (const FileError& e) {
        throw HostError(e.what());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        throw HostError("cannot write " + path + ": out of memory");
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw HostError("cannot write " + path);
    }
    png_init_io(png, file->stream());
    png_set_compression_level(png, compression);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = src[x];
            row[x * 3 + 0] = static_cast<unsigned char>(p >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    try {
        file->commit();
    } catch (const FileError& e) {
        throw HostError(e.what());
    }
}

}  // namespace host
