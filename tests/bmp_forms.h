// bmp_forms.h - writes one small picture as a .bmp file in each form a
// panel background takes (8-bit plain and RLE8, 16-bit 555 and 565, 24 and
// 32-bit, bottom-up and top-down, info, version 4 and version 5 headers),
// so that the background reader is tested against every form from the same
// pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp_forms {

struct Form {
    const char* name;
    int bits;  // 8, 16, 24, 32
    std::uint32_t compression;  // 0 plain, 1 RLE8, 3 bit fields
    std::uint32_t header;  // 40, 108 (version 4) or 124 (version 5)
    bool top_down;
    bool rgb565;  // 16-bit with bit fields: 5-6-5 rather than 5-5-5
};

inline const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        {"8-bit", 8, 0, 40, false, false},
        {"8-bit top-down", 8, 0, 40, true, false},
        {"8-bit RLE8", 8, 1, 40, false, false},
        {"8-bit version 4 header", 8, 0, 108, false, false},
        {"16-bit 555", 16, 0, 40, false, false},
        {"16-bit 565 bit fields", 16, 3, 40, false, true},
        {"16-bit 565 version 5 header", 16, 3, 124, false, true},
        {"24-bit", 24, 0, 40, false, false},
        {"24-bit top-down", 24, 0, 40, true, false},
        {"24-bit version 5 header", 24, 0, 124, false, false},
        {"32-bit", 32, 0, 40, false, false},
        {"32-bit bit fields version 4 header", 32, 3, 108, true, false},
    };
    return all;
}

// The picture: 7 by 5 (rows not a multiple of four bytes in most forms),
// a few colours that every form holds exactly, black among them.
constexpr int kWidth = 7, kHeight = 5;
using Rgb = std::array<std::uint8_t, 3>;
inline const std::array<Rgb, 6>& palette() {
    static const std::array<Rgb, 6> p = {{{0, 0, 0}, {248, 0, 0}, {0, 248, 0}, {0, 0, 248}, {248, 248, 248}, {128, 64, 32}}};
    return p;
}
inline int index_at(int x, int y) { return y < 2 ? (x < 4 ? 1 : 2) : (x * 3 + y) % 6; }
inline Rgb pixel(int x, int y) { return palette()[index_at(x, y)]; }

inline void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back(v >> 8 & 0xff);
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// Pixel data rows in stored order.
inline std::vector<std::uint8_t> pixels(const Form& f) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row < kHeight; ++row) {
        int y = f.top_down ? row : kHeight - 1 - row;
        if (f.compression == 1) {
            // Runs of equal indexes, each row ended by an end-of-line mark.
            for (int x = 0; x < kWidth;) {
                int n = 1;
                while (x + n < kWidth && index_at(x + n, y) == index_at(x, y)) ++n;
                out.push_back(static_cast<std::uint8_t>(n));
                out.push_back(static_cast<std::uint8_t>(index_at(x, y)));
                x += n;
            }
            out.push_back(0);
            out.push_back(row == kHeight - 1 ? 1 : 0);
            continue;
        }
        std::size_t start = out.size();
        for (int x = 0; x < kWidth; ++x) {
            Rgb c = pixel(x, y);
            if (f.bits == 8) {
                out.push_back(static_cast<std::uint8_t>(index_at(x, y)));
            } else if (f.bits == 16) {
                std::uint32_t v = f.rgb565 ? (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3
                                           : (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3;
                put16(out, v);
            } else {
                out.push_back(c[2]);
                out.push_back(c[1]);
                out.push_back(c[0]);
                if (f.bits == 32) out.push_back(0);
            }
        }
        while ((out.size() - start) % 4) out.push_back(0);
    }
    return out;
}

inline std::vector<std::uint8_t> file(const Form& f) {
    std::vector<std::uint8_t> data = pixels(f);
    std::uint32_t colours = f.bits == 8 ? 256 : 0;
    std::uint32_t masks = f.compression == 3 && f.header == 40 ? 12 : 0;
    std::uint32_t offset = 14 + f.header + masks + colours * 4;
    std::vector<std::uint8_t> b = {'B', 'M'};
    put32(b, offset + static_cast<std::uint32_t>(data.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, f.header);
    put32(b, kWidth);
    put32(b, static_cast<std::uint32_t>(f.top_down ? -kHeight : kHeight));
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(f.bits));
    put32(b, f.compression);
    put32(b, static_cast<std::uint32_t>(data.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, colours);
    put32(b, 0);
    std::uint32_t r = 0, g = 0, bl = 0;
    if (f.compression == 3) {
        if (f.bits == 16) {
            r = f.rgb565 ? 0xf800 : 0x7c00;
            g = f.rgb565 ? 0x07e0 : 0x03e0;
            bl = 0x001f;
        } else {
            r = 0xff0000;
            g = 0x00ff00;
            bl = 0x0000ff;
        }
    }
    if (f.header > 40) {
        // Version 4 and 5: masks, alpha mask, colour space, end points,
        // gamma; version 5 adds intent, profile data, profile size, reserved.
        put32(b, r);
        put32(b, g);
        put32(b, bl);
        put32(b, 0);
        put32(b, 0x73524742);  // 'sRGB'
        for (int i = 0; i < 12; ++i) put32(b, 0);
        if (f.header == 124)
            for (int i = 0; i < 4; ++i) put32(b, i == 0 ? 4 : 0);
    } else if (masks) {
        put32(b, r);
        put32(b, g);
        put32(b, bl);
    }
    for (std::uint32_t i = 0; i < colours; ++i) {
        Rgb c = i < palette().size() ? palette()[i] : Rgb{0, 0, 0};
        b.push_back(c[2]);
        b.push_back(c[1]);
        b.push_back(c[0]);
        b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace bmp_forms
