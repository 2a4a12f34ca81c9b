// decoded_bitmaps.h - bitmaps decoded once for the life of the process.
//
// A panel is loaded again often (a seek after a pin, an edit, a file
// changed on disk, every input of the live page's fuzz target), and
// decoding its bitmaps was most of the time a load took. A decoded bitmap
// is kept by the exact bytes it was decoded from and the decoder that read
// them: a file that changed in any byte is decoded anew, whatever its name,
// size or time say, and the same bytes under another name are decoded once.
// Failures are not kept (the next load says why again). At most
// kMaxDecodedBitmapBytes (bytes read and pixels together) are kept, the
// least recently used going first. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"

namespace host {

inline constexpr std::size_t kMaxDecodedBitmapBytes = std::size_t{256} << 20;

// Which reader decoded the bytes: the same bytes read by another may give
// another picture, or none.
enum class BitmapDecoder : std::uint8_t { kResource, kFile, kBackground };

// The bitmap `decode` makes of `bytes`, decoded now or kept from before.
// Null, with `error` from `decode`, where it cannot be decoded.
using DecodeBitmap = std::function<bool(const std::vector<std::uint8_t>& bytes, Bitmap& out, std::string& error)>;
std::shared_ptr<const Bitmap> decode_once(BitmapDecoder decoder, const std::vector<std::uint8_t>& bytes,
                                          const DecodeBitmap& decode, std::string& error);

// What is kept now, for tests and benchmarks.
struct DecodedBitmapStats {
    std::size_t entries = 0, bytes = 0;
    std::uint64_t hits = 0, misses = 0;
};
DecodedBitmapStats decoded_bitmap_stats();

}  // namespace host
