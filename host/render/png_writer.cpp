// png_writer.cpp - see png_writer.h. The file is built by hand: signature,
// IHDR, one IDAT holding the zlib stream libdeflate makes of the filtered
// rows, IEND; each chunk's CRC from libdeflate's crc32.
#include "png_writer.h"

#include <libdeflate.h>

#include <memory>
#include <string_view>

#include "files.h"
#include "host.h"

namespace host {

namespace {

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void chunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data, std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// One compressor per thread and level: they are not shared between
// threads, and making one costs more than compressing a small frame.
libdeflate_compressor* compressor(int level) {
    using Owned = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;
    thread_local Owned kept(nullptr, libdeflate_free_compressor);
    thread_local int kept_level = -1;
    if (!kept || kept_level != level) {
        kept.reset(libdeflate_alloc_compressor(level));
        kept_level = level;
    }
    if (!kept) throw HostError("cannot encode a PNG: out of memory");
    return kept.get();
}

}  // namespace

std::vector<unsigned char> encode_png(cairo_surface_t* surface, int level) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr || cairo_image_surface_get_format(surface) == CAIRO_FORMAT_INVALID)
        throw HostError("cannot encode a PNG: the image was never drawn");
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::size_t row = static_cast<std::size_t>(w) * 3 + 1;  // a filter byte and the row's bytes
    std::vector<unsigned char> raw(row * h);
    std::vector<unsigned char> above(row - 1, 0), here(row - 1);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            here[x * 3 + 0] = static_cast<unsigned char>(src[x] >> 16);
            here[x * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
            here[x * 3 + 2] = static_cast<unsigned char>(src[x]);
        }
        unsigned char* out = &raw[row * y];
        out[0] = 2;  // up: each byte less the one above it
        for (std::size_t i = 0; i + 1 < row; ++i) out[i + 1] = static_cast<unsigned char>(here[i] - above[i]);
        above.swap(here);
    }
    libdeflate_compressor* c = compressor(level);
    std::vector<unsigned char> packed(libdeflate_zlib_compress_bound(c, raw.size()));
    std::size_t packed_size = libdeflate_zlib_compress(c, raw.data(), raw.size(), packed.data(), packed.size());
    if (packed_size == 0) throw HostError("cannot encode a PNG: the image does not compress into its bound");

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.reserve(packed_size + 64);
    std::vector<unsigned char> header;
    put32(header, static_cast<std::uint32_t>(w));
    put32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
    chunk(png, "IHDR", header.data(), header.size());
    chunk(png, "IDAT", packed.data(), packed_size);
    chunk(png, "IEND", nullptr, 0);
    return png;
}

void write_png(cairo_surface_t* surface, const std::string& path, int level) {
    std::vector<unsigned char> png = encode_png(surface, level);
    // Written beside its place and renamed there only when whole: a failed
    // write leaves the file that stood there before.
    try {
        write_file(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    } catch (const FileError& e) {
        throw HostError(e.what());
    }
}

}  // namespace host
