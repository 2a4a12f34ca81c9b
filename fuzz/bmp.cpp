// bmp.cpp - fuzzes the bitmap decoder, as a .bmp file and as a resource's
// device-independent bitmap: a bitmap or a reason, never a read past the
// bytes given.
#include <cstdint>
#include <vector>

#include "bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Bitmap bitmap;
    host::BitmapFormat format;
    std::string error;
    std::vector<std::uint8_t> file(data, data + size);
    if (host::decode_bmp_file(file, bitmap, format, error)) {
        // Every pixel the decoder says it has is there.
        if (bitmap.rgb.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 3) __builtin_trap();
    }
    // A copy of exactly the bytes, so the sanitizer sees any read past them.
    std::vector<std::uint8_t> dib(data, data + size);
    host::decode_dib(dib.data(), dib.size(), bitmap, format, error);
    return 0;
}
