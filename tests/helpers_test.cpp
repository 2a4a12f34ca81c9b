// The frame's shared rules: clamping order, truncation, bounded text,
// the wsprintfA stand-in, and the host's JSON numbers and bitmap reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "bitmap.h"
#include "format.h"
#include "helpers.h"
#include "json.h"

namespace {

// Quiet NaN and infinity shared by the cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Helpers, ClampSendsEveryValueToOneBound) {
    struct Case {
        double v, upper_first, lower_first;
    } cases[] = {
        {0, 0, 0},          {-5, -2, -2},         {5, 3, 3},          {kNaN, -2, -2},
        {kInf, 3, 3},       {-kInf, -2, -2},      {3, 3, 3},          {-2, -2, -2},
    };
    // Bounds are -2 and 3; both orders give the same result in every case here, and NaN goes to
    // the lower bound -2 rather than passing through.
    for (auto c : cases) {
        EXPECT_EQ(frame::clamp_upper_first(c.v, -2, 3), c.upper_first) << c.v;
        EXPECT_EQ(frame::clamp_lower_first(c.v, -2, 3), c.lower_first) << c.v;
    }
}

TEST(Helpers, TruncationIsDefinedForEveryDouble) {
    struct Case {
        double v;
        std::int32_t want;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {1.999, 1},
        {-1.999, -1},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {-1e300, INT32_MIN},
        {kNaN, INT32_MIN},
        {kInf, INT32_MIN},
        {-kInf, INT32_MIN},
        {4.9e-324, 0},
    };
    // Values inside the INT32 range truncate toward zero: 2147483647.9 gives 2147483647 and -1.999
    // gives -1; anything outside it, 2147483648.0 included, and every NaN or infinity gives
    // INT32_MIN; the smallest subnormal gives 0.
    for (auto c : cases) EXPECT_EQ(frame::truncate_i32(c.v), c.want) << c.v;
}

TEST(Helpers, TextNeverPassesTheCapacity) {
    char buf[8];
    frame::StringElement s{};
    s.text = buf;
    // text_capacity counts the terminating NUL: a capacity of 5 keeps "1234", puts the NUL in byte
    // 4 and leaves bytes 5 to 7 as 'x'.
    for (std::uint32_t cap : {1u, 2u, 5u, 8u}) {
        std::memset(buf, 'x', sizeof buf);
        s.text_capacity = cap;
        frame::write_text(&s, "1234567890");
        EXPECT_EQ(std::strlen(buf), cap - 1);
        EXPECT_EQ(std::string(buf), std::string("1234567890").substr(0, cap - 1));
        for (std::uint32_t i = cap; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 'x') << "wrote past the capacity";
    }
    // A capacity of 0 writes not even a terminator.
    s.text_capacity = 0;
    std::memset(buf, 'x', sizeof buf);
    frame::write_text(&s, "abc");
    EXPECT_EQ(buf[0], 'x');
    s.text = nullptr;
    s.text_capacity = 8;
    frame::write_text(&s, "abc");  // no buffer: nothing to write, no crash
}

std::string compat(const char* format, ...) {
    // One byte more than kWsprintfLimit leaves room for the NUL after the longest output.
    char out[frame::kWsprintfLimit + 1];
    std::va_list args;
    va_start(args, format);
    frame::wsprintf_compat(out, format, args);
    va_end(args);
    return out;
}

TEST(Helpers, WsprintfStandInMatchesCForIntegerFormats) {
    const char* formats[] = {"%d", "%3d", "%4d", "%2d", "%02d", "%05d", "%-4d|", "%4d V", "%.3d"};
    const int values[] = {0, 7, -5, 42, 999, 1000, 12345, -99, 2147483647, INT32_MIN};
    for (const char* f : formats) {
        for (int v : values) {
            char want[64];
            // The C library's snprintf gives the expected text for each format and value,
            // INT32_MIN and the %.3d precision included.
            std::snprintf(want, sizeof want, f, v);
            EXPECT_EQ(compat(f, v), want) << f << " " << v;
        }
    }
    EXPECT_EQ(compat("%02d:%02d:%02d", 9, 5, 7), "09:05:07");
    EXPECT_EQ(compat("%s", ""), "");
    EXPECT_EQ(compat("%3s|%-3s|", "a", "b"), "  a|b  |");
    // 0xBA passes as an int and comes out as the single byte 0xBA.
    EXPECT_EQ(compat("%c%c", 'F', 0xBA), std::string("F\xBA"));
    EXPECT_EQ(compat("100%%"), "100%");
    EXPECT_EQ(compat("%u %x %X", 4000000000u, 255u, 255u), "4000000000 ff FF");
    // wsprintfA stops at 1024 characters.
    EXPECT_EQ(compat("%2000d", 1).size(), frame::kWsprintfLimit);
}

TEST(Json, NumbersReadBackExactly) {
    // Each number must come back from strtod exactly, including 0.1 and the product 2600 * 0.769.
    for (double v : {0.0, 1.0, -2000.0, 0.1, 180.4182099414971, 1e300, -1e-300, 2600 * 0.769}) {
        std::string s = host::json_number(v);
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
    }
    // Non-finite values are written as quoted strings, since JSON has no number for them.
    EXPECT_EQ(host::json_number(kNaN), "\"nan\"");
    EXPECT_EQ(host::json_number(kInf), "\"inf\"");
    EXPECT_EQ(host::json_number(-kInf), "\"-inf\"");
    // A whole number is written without a decimal point or exponent.
    EXPECT_EQ(host::json_number(2000), "2000");
    // A module's bytes, each as the code point of its number.
    EXPECT_EQ(host::json_bytes("147 \xBA" "F\"\\\x01"), "\"147 \\u00baF\\\"\\\\\\u0001\"");
}

// Text reaches JSON as UTF-8, shown as the terminal shows it, and safe
// inside a page's script.
TEST(Json, TextIsUTF8) {
    struct Case {
        const char* text;
        const char* json;
    } cases[] = {
        {"Caf\xC3\xA9 Z\xC3\xBCrich/Vol d\xC3\xA9mo \xE2\x80\x94 KSV", "\"Caf\xC3\xA9 Z\xC3\xBCrich/Vol d\xC3\xA9mo \xE2\x80\x94 KSV\""},
        {"Caf\xE9\x1B[2J", R"("Caf\\xE9\\x1B[2J")"},
        {"say \"hi\" \\ <b>&'", R"("say \"hi\" \\ \u003cb\u003e\u0026\u0027")"},
        {"line\xE2\x80\xA8para\xE2\x80\xA9", R"("line\u2028para\u2029")"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::json_string(c.text), c.json) << c.text;
}

// Lays out a 40-byte BITMAPINFOHEADER, a 256-entry palette of 4 bytes each, then pixel_bytes of
// pixels, all zero unless set.
std::vector<std::uint8_t> tiny_dib(int w, int h, int bpp, int compression, std::size_t pixel_bytes) {
    std::vector<std::uint8_t> d(40 + 256 * 4 + pixel_bytes, 0);
    // Writes v little-endian into the four bytes starting at at.
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 40);
    put(4, static_cast<std::uint32_t>(w));
    put(8, static_cast<std::uint32_t>(h));
    // Header size at 0, width at 4, height at 8, one plane at 12, bits per pixel at 14,
    // compression at 16; every other header field stays 0.
    d[12] = 1;
    d[14] = static_cast<std::uint8_t>(bpp);
    put(16, static_cast<std::uint32_t>(compression));
    return d;
}

TEST(Bitmaps, DecodeAcceptsOnlyWholeUncompressed8Bit) {
    host::Bitmap b;
    host::BitmapFormat f;
    std::string error;
    // 3 x 2, rows padded to 4 bytes, bottom-up: the last stored row is the top.
    auto ok = tiny_dib(3, 2, 8, 0, 8);
    ok[40 + 4 * 7 + 2] = 200;  // palette entry 7: red 200
    ok[40 + 1024 + 4] = 7;  // stored row 1 = top row, pixel 0
    ASSERT_TRUE(host::decode_dib(ok.data(), ok.size(), b, f, error)) << error;
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.height, 2);
    // Top-left pixel (0,0) uses entry 7, so its first channel is 200; (0,1) uses entry 0, all
    // zero.
    EXPECT_EQ(b.pixel(0, 0)[0], 200);
    EXPECT_EQ(b.pixel(0, 1)[0], 0);

    struct Bad {
        std::vector<std::uint8_t> data;
        const char* why;
    } bad[] = {
        {tiny_dib(3, 2, 8, 0, 7), "truncated"},
        {tiny_dib(3, 2, 24, 0, 8), "bits per pixel"},
        {tiny_dib(3, 2, 8, 1, 8), "compressed"},
        {tiny_dib(0, 2, 8, 0, 8), "out of range"},
        {tiny_dib(3, -2147483647 - 1, 8, 0, 8), "out of range"},
        {std::vector<std::uint8_t>(20, 0), "truncated"},
    };
    // Seven pixel bytes are one short of the 8 two padded rows need; 24 bits per pixel and
    // compression 1 are refused; width 0 and height INT32_MIN are out of range; 20 bytes cannot
    // hold the 40-byte header.
    for (auto& c : bad) {
        error.clear();
        EXPECT_FALSE(host::decode_dib(c.data.data(), c.data.size(), b, f, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // 100 bytes of 'x' are refused as a bitmap file.
    EXPECT_FALSE(host::decode_bmp_file(std::vector<std::uint8_t>(100, 'x'), b, f, error));
}

}  // namespace
