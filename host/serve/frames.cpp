// frames.cpp - see frames.h.
#include "frames.h"

#include <png.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace serve {

namespace {

void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8 & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

struct Rect {
    int x, y, w, h;
};

}  // namespace

std::string encode_png(const std::uint32_t* pixels, int stride, int x, int y, int w, int h, int compression) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        throw host::HostError("cannot encode a frame: out of memory");
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw host::HostError("cannot encode a frame");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_compression_level(png, compression);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int r = 0; r < h; ++r) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y + r) * stride + x;
        for (int c = 0; c < w; ++c) {
            row[c * 3] = static_cast<unsigned char>(src[c] >> 16);
            row[c * 3 + 1] = static_cast<unsigned char>(src[c] >> 8);
            row[c * 3 + 2] = static_cast<unsigned char>(src[c]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

View::View(const host::panel::Panel& panel, int width, bool overlay)
    : panel_(panel), width_(width), overlay_(overlay), renderer_(std::make_unique<host::PanelRenderer>(panel)) {
    image_.scale = width / panel.screen_width();
    image_.mouse_overlay = overlay;
    if (host::panel_image_height(panel, image_.scale) > kMaxViewHeight)
        throw host::HostError("the panel would be more than " + std::to_string(kMaxViewHeight) +
                              " pixels tall at this width; make the window narrower");
}

std::string View::frame(std::uint32_t number) {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> owned(renderer_->render(image_), cairo_surface_destroy);
    cairo_surface_t* surface = owned.get();
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface) / 4;
    const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    bool whole = w != last_w_ || h != last_h_;
    if (whole) {
        last_.assign(static_cast<std::size_t>(w) * h, 0);
        last_w_ = w;
        last_h_ = h;
    }
    // Changed tiles, a run along each row of tiles as one rectangle.
    std::vector<Rect> rects;
    for (int ty = 0; ty < h; ty += kTilePixels) {
        int th = std::min(kTilePixels, h - ty);
        int run = -1;
        // One step past the last tile closes a run that reaches the edge.
        for (int tx = 0; tx < w + kTilePixels; tx += kTilePixels) {
            bool changed = false;
            if (tx < w) {
                int tw = std::min(kTilePixels, w - tx);
                changed = whole;
                for (int r = 0; r < th && !changed; ++r)
                    changed = std::memcmp(px + static_cast<std::size_t>(ty + r) * stride + tx,
                                          last_.data() + static_cast<std::size_t>(ty + r) * w + tx, tw * 4) != 0;
            }
            if (changed && run < 0) run = tx;
            if (!changed && run >= 0) {
                rects.push_back({run, ty, std::min(tx, w) - run, th});
                run = -1;
            }
        }
    }
    // Past this many pieces one rectangle of the whole image is smaller.
    if (rects.size() > kMaxRects) rects.assign(1, Rect{0, 0, w, h});
    std::string out;
    if (!rects.empty()) {
        put32(out, number);
        put16(out, static_cast<unsigned>(w));
        put16(out, static_cast<unsigned>(h));
        put16(out, static_cast<unsigned>(rects.size()));
        for (const Rect& r : rects) {
            std::string png = encode_png(px, stride, r.x, r.y, r.w, r.h, kFrameCompression);
            put16(out, r.x);
            put16(out, r.y);
            put16(out, r.w);
            put16(out, r.h);
            put32(out, static_cast<std::uint32_t>(png.size()));
            out += png;
            for (int row = 0; row < r.h; ++row)
                std::memcpy(last_.data() + static_cast<std::size_t>(r.y + row) * w + r.x,
                            px + static_cast<std::size_t>(r.y + row) * stride + r.x, r.w * 4);
        }
    }
    return out;
}

}  // namespace serve
