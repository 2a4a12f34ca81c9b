// background.h - reading a panel window's background bitmap in every form
// the simulator reads: BMP of 8 bits (plain or RLE8), 16, 24 or 32 bits,
// bottom-up or top-down, with the info, version 4 or version 5 header. The
// decoding is a platform library's (GdkPixbuf natively, the system's GDI
// under win32), not ours.
#pragma once

#include <cstddef>
#include <string>

#include "bitmap.h"

namespace host::panel {

// The largest background side accepted, in pixels, and the largest file:
// such a picture at 32 bits a pixel, and its headers.
inline constexpr int kMaxBackgroundSide = 8192;
inline constexpr std::size_t kMaxBackgroundFileBytes = std::size_t{kMaxBackgroundSide} * kMaxBackgroundSide * 4 + (1u << 16);

// Reads the bitmap file at `path` into `out` (pure black stays black: it is
// "not drawn"). False and a reason a designer can act on when it cannot.
bool read_background(const std::string& path, Bitmap& out, std::string& error);

}  // namespace host::panel
