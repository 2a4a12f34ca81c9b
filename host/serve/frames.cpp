// frames.cpp - see frames.h.
#include "frames.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "png_writer.h"

namespace serve {

namespace {

// The grey a palette picture's gauge stands on, where it draws nothing.
constexpr double kPaletteGrey = 0.25;

// Writes the low 16 bits of v, low byte first: 0x1234 gives the bytes 0x34 then 0x12.
void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8 & 0xff));
}

// Low half first, so the four bytes of v go out least significant first.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A piece of the image in pixels, from its top-left corner.
struct Rect {
    int x, y, w, h;
};

}  // namespace

// stride counts 32-bit pixels, not bytes, hence the four times stride given to cairo. The surface
// only borrows the pixels, so they must stay alive until encode_png returns.
std::string encode_rect(const std::uint32_t* pixels, int stride, int x, int y, int w, int h, int level) {
    // A surface over the rectangle's pixels in place: nothing is copied.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride + x));
    // The unique_ptr destroys the surface even when encode_png throws.
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> rect(
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, w, h, stride * 4), cairo_surface_destroy);
    std::vector<unsigned char> png = host::encode_png(rect.get(), level);
    return std::string(png.begin(), png.end());
}

View::View(const host::panel::Panel& panel, int width, bool overlay)
    : panel_(panel), width_(width), overlay_(overlay), renderer_(std::make_unique<host::PanelRenderer>(panel)) {
    image_.scale = width / panel.screen_width();
    image_.mouse_overlay = overlay;
    // Both checks throw before any frame is drawn, so a View is only ever made for a panel that
    // fits.
    if (auto problem = host::screen_pixels_problem(panel, image_.scale))
        throw host::HostError(*problem + "; make the window narrower");
    if (host::panel_image_height(panel, image_.scale) > kMaxViewHeight)
        throw host::HostError("the panel would be more than " + std::to_string(kMaxViewHeight) +
                              " pixels tall at this width; make the window narrower");
}

std::string gauge_picture(const host::Gauge& gauge, int pixels) {
    // The scale never goes above 1, so a small gauge keeps its own size. A 400 by 200 gauge at 100
    // pixels gets scale 0.25 and a 100 by 50 picture. The 1 in the max keeps a zero-sized gauge
    // from dividing by zero.
    double scale = std::min(1.0, pixels / static_cast<double>(std::max({gauge.width(), gauge.height(), 1})));
    int w = std::max(1, static_cast<int>(std::lround(gauge.width() * scale)));
    int h = std::max(1, static_cast<int>(std::lround(gauge.height() * scale)));
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h),
                                                                         cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw host::HostError("cannot draw a palette picture");
    cairo_t* cr = cairo_create(surface.get());
    // The grey is painted first, so what the gauge leaves undrawn shows as grey.
    cairo_set_source_rgb(cr, kPaletteGrey, kPaletteGrey, kPaletteGrey);
    cairo_paint(cr);
    host::draw_gauge(cr, gauge, 0, 0, scale);
    cairo_destroy(cr);
    // The drawing is flushed to the surface's memory before it is read for encoding.
    cairo_surface_flush(surface.get());
    std::vector<unsigned char> png = host::encode_png(surface.get(), kFrameCompression);
    return std::string(png.begin(), png.end());
}

// The view keeps no pixels and a size of 0 by 0, so its next frame sends the whole image.
View::Kept View::take_kept() {
    Kept out{last_w_, last_h_, std::move(last_), renderer_->take_cache()};
    last_.clear();
    last_w_ = last_h_ = 0;
    return out;
}

// The cache is reused only on the same host. Pixels whose count is not width times height are
// dropped, and the next frame is then sent whole.
void View::resume(Kept kept, bool same_host) {
    if (same_host) renderer_->use_cache(std::move(kept.cache));
    if (kept.pixels.size() != static_cast<std::size_t>(kept.width) * kept.height) return;
    last_ = std::move(kept.pixels);
    last_w_ = kept.width;
    last_h_ = kept.height;
}

// Returns nothing when no pixel changed. Otherwise it returns the frame number, the width, the
// height and the number of pieces, then each piece as x, y, w, h, its PNG's length and the PNG.
std::string View::frame(std::uint32_t number, double blend) {
    image_.blend = blend;
    const host::FrameChanges& changes = renderer_->update(image_);
    cairo_surface_t* surface = renderer_->frame();
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface) / 4;
    const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    // At a new size last_ is reset to zeros and every tile counts as changed.
    bool whole = w != last_w_ || h != last_h_;
    if (whole) {
        last_.assign(static_cast<std::size_t>(w) * h, 0);
        last_w_ = w;
        last_h_ = h;
    }
    if (!whole && changes.identical()) return {};
    // Only the tiles under the renderer's changed rectangles are compared
    // with what the page has.
    int cols = (w + kTilePixels - 1) / kTilePixels, rows = (h + kTilePixels - 1) / kTilePixels;
    std::vector<char> dirty(static_cast<std::size_t>(cols) * rows, whole || changes.whole ? 1 : 0);
    for (const host::PixelRect& r : changes.rects) {
        int x0 = std::clamp(r.x, 0, w), y0 = std::clamp(r.y, 0, h);
        int x1 = std::clamp(r.x + r.width, 0, w), y1 = std::clamp(r.y + r.height, 0, h);
        // Every tile that a clamped rectangle touches is marked. With tiles of 64 pixels, x from
        // 60 to 70 would mark tile columns 0 and 1.
        for (int ty = y0 / kTilePixels; ty * kTilePixels < y1; ++ty)
            for (int tx = x0 / kTilePixels; tx * kTilePixels < x1; ++tx) dirty[static_cast<std::size_t>(ty) * cols + tx] = 1;
    }
    // Changed tiles, a run along each row of tiles as one rectangle, and a
    // run just under one of the same columns as that one made taller: the
    // page decodes fewer, larger pieces.
    std::vector<Rect> rects;
    std::size_t row_start = 0;  // the rectangles that reach the row above
    for (int ty = 0; ty < h; ty += kTilePixels) {
        int th = std::min(kTilePixels, h - ty);
        std::size_t above_end = rects.size();
        // A run lines up with a rectangle ending just above ty when it has the same x and width.
        // That rectangle then grows by this row's height instead of a new one being added.
        auto add = [&](int x, int rw) {
            for (std::size_t i = row_start; i < above_end; ++i)
                if (rects[i].x == x && rects[i].w == rw && rects[i].y + rects[i].h == ty) {
                    rects[i].h += th;
                    return;
                }
            rects.push_back({x, ty, rw, th});
        };
        int run = -1;
        // One step past the last tile closes a run that reaches the edge.
        for (int tx = 0; tx < w + kTilePixels; tx += kTilePixels) {
            bool changed = false;
            if (tx < w && dirty[static_cast<std::size_t>(ty / kTilePixels) * cols + tx / kTilePixels]) {
                int tw = std::min(kTilePixels, w - tx);
                // When whole, last_ holds only zeros, so the tile is sent without comparing.
                // Otherwise rows are compared until the first difference, and last_ rows are w
                // pixels wide.
                changed = whole;
                for (int r = 0; r < th && !changed; ++r)
                    changed = std::memcmp(px + static_cast<std::size_t>(ty + r) * stride + tx,
                                          last_.data() + static_cast<std::size_t>(ty + r) * w + tx, tw * 4) != 0;
            }
            if (changed && run < 0) run = tx;
            if (!changed && run >= 0) {
                add(run, std::min(tx, w) - run);
                run = -1;
            }
        }
        // Those that did not grow into this row are done.
        std::stable_partition(rects.begin() + static_cast<std::ptrdiff_t>(row_start), rects.end(),
                              [&](const Rect& r) { return r.y + r.h < ty + th; });
        row_start = static_cast<std::size_t>(
            std::find_if(rects.begin() + static_cast<std::ptrdiff_t>(row_start), rects.end(),
                         [&](const Rect& r) { return r.y + r.h == ty + th; }) -
            rects.begin());
    }
    // Past this many pieces one rectangle of the whole image is smaller.
    if (rects.size() > kMaxRects) rects.assign(1, Rect{0, 0, w, h});
    std::string out;
    if (!rects.empty()) {
        // The header's counts are written as 16 bits, so w, h and each piece's fields must stay
        // below 65536.
        put32(out, number);
        put16(out, static_cast<unsigned>(w));
        put16(out, static_cast<unsigned>(h));
        put16(out, static_cast<unsigned>(rects.size()));
        for (const Rect& r : rects) {
            std::string png = encode_rect(px, stride, r.x, r.y, r.w, r.h, kFrameCompression);
            put16(out, r.x);
            put16(out, r.y);
            put16(out, r.w);
            put16(out, r.h);
            put32(out, static_cast<std::uint32_t>(png.size()));
            out += png;
            // The sent pixels are copied into last_, so the next frame compares against what the
            // page now shows.
            for (int row = 0; row < r.h; ++row)
                std::memcpy(last_.data() + static_cast<std::size_t>(r.y + row) * w + r.x,
                            px + static_cast<std::size_t>(r.y + row) * stride + r.x, r.w * 4);
        }
    }
    return out;
}

}  // namespace serve
