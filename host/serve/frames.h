// frames.h - one page's picture of the panel: drawn by the host's renderer
// at the page's own width, and sent as the rectangles that changed since
// the frame the page last got, each a PNG.
//
// A frame message (binary, little-endian):
//   u32 frame number, u16 image width, u16 image height, u16 rectangles
//   then per rectangle: u16 x, u16 y, u16 width, u16 height, u32 bytes, PNG
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panel_render.h"

namespace serve {

// Rectangles are found in tiles of this many pixels square, and a run of
// changed tiles along a row goes as one rectangle.
inline constexpr int kTilePixels = 32;
// Deflate level for the rectangles: the fastest, the page is on the same machine.
inline constexpr int kFrameCompression = 1;
inline constexpr std::size_t kMaxRects = 2048;
// Frame sizes travel as 16-bit numbers; no screen is taller than this.
inline constexpr int kMaxViewHeight = 16384;

class View {
public:
    View(const host::panel::Panel& panel, int width, bool overlay);
    int width() const { return width_; }
    bool overlay() const { return overlay_; }
    double scale() const { return image_.scale; }

    // Brings the picture up to date and returns the frame message of what
    // changed since the last frame this view returned, or an empty string
    // when nothing did. `blend` is how far the moving parts are from the
    // host's step before to its present one. A dragged pop-up is the
    // renderer's to notice.
    std::string frame(std::uint32_t number, double blend = 1.0);

    // What a view hands to the one that follows it when the panel is
    // loaded anew: the pixels the page holds, as this view last sent them,
    // so that the next frame sends only what differs; and the converted
    // bitmaps, of use to it when the host is the same (a relayout).
    struct Kept {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        std::unique_ptr<host::RenderCache> cache;
    };
    Kept take_kept();
    void resume(Kept kept, bool same_host);

private:
    const host::panel::Panel& panel_;
    int width_;
    bool overlay_;
    host::PanelImage image_;
    std::unique_ptr<host::PanelRenderer> renderer_;
    int last_w_ = 0, last_h_ = 0;
    std::vector<std::uint32_t> last_;  // the pixels last sent
};

// A palette's picture of a gauge: a PNG of the gauge as it shows now, on
// the panel's grey, its longer side at most `pixels` long (never enlarged).
std::string gauge_picture(const host::Gauge& gauge, int pixels);

// A PNG (RGB, 8 bits) of a rectangle of an RGB24 Cairo image's pixels.
std::string encode_rect(const std::uint32_t* pixels, int stride_pixels, int x, int y, int w, int h, int level);

}  // namespace serve
