// png_writer.h - encodes Cairo image surfaces as PNG files with libdeflate,
// a deflate several times faster than zlib at the same size: a run encodes
// hundreds of frames, and without it most of a run's time would go into
// compressing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

namespace host {

// libdeflate's level: the smallest files that still encode a 1280-wide
// frame in a few milliseconds on one core (bench/frames measures it).
inline constexpr int kPngCompression = 4;

// Encodes an RGB24 or ARGB32 surface as an 8-bit RGB PNG (alpha dropped),
// each row filtered with the "up" filter. Throws HostError if memory runs out.
std::vector<unsigned char> encode_png(cairo_surface_t* surface, int level = kPngCompression);

// Encodes and writes it. Throws HostError if the file cannot be written.
void write_png(cairo_surface_t* surface, const std::string& path, int level = kPngCompression);

}  // namespace host
