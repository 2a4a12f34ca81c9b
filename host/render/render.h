// render.h - draws gauges from their draw state with Cairo.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <cairo.h>

#include "host.h"

namespace host {

// The Cairo images of the bitmaps drawn so far, kept from frame to frame.
// It must not outlive the modules whose bitmaps it holds.
class RenderCache {
public:
    RenderCache();
    ~RenderCache();
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;
    struct Images;
    Images& images() { return *images_; }

private:
    std::unique_ptr<Images> images_;
};

// Which of a gauge's elements a drawing takes: all of them, only its
// unchanging layer (the leading static images, which no value moves), or
// only what is drawn over that layer. Drawing the two layers one after the
// other gives the same picture as drawing all.
enum class GaugeLayer { kAll, kStatic, kMoving };

// How many of the gauge's elements, from the first, make its unchanging layer.
std::size_t static_element_count(const Gauge& gauge);

// Pictures between two steps of the host: `blend` of the way from what
// the moving parts showed after the step before (0) to what they show now
// (1). A needle's angle and a sprite's turn go the short way round; a turn
// of more than kMaxBlendDegrees in one step is a jump, shown at its new
// place at once. Shifts (sliders, moving images, a sprite's x and y) go
// linearly. Everything else (texts, icons, hide bits, failures,
// highlights) is the present step's. A value that is not finite, at either
// end, is shown as it is now.
inline constexpr double kMaxBlendDegrees = 90;
double blend_turn(double previous, double now, double blend);
double blend_shift(double previous, double now, double blend);

// Appends to `key` everything of the gauge's draw state that its picture
// depends on, for the elements of `layer`, as blended: two equal keys, two
// equal pictures. The renderer compares keys to find what it must draw
// again.
void append_draw_key(const Gauge& gauge, GaugeLayer layer, std::string& key, double blend = 1.0);

// Draws the gauge at (x, y) of the context, in gauge pixels times `scale`,
// as the simulator shows it: pure black not drawn, needles turned about
// their pivots and masks and sprites sampled with bilinear filtering,
// elements in tree order, the moving parts `blend` of the way from the
// step before.
void draw_gauge(cairo_t* cr, const Gauge& gauge, double x, double y, double scale, RenderCache& cache,
                GaugeLayer layer = GaugeLayer::kAll, double blend = 1.0);
// The same with a cache for this one drawing.
void draw_gauge(cairo_t* cr, const Gauge& gauge, double x, double y, double scale);

// Renders one gauge alone into a PNG of its background's size times scale.
// Throws HostError if the file cannot be written.
void render_gauge_png(const Gauge& gauge, const std::string& path, double scale = 1.0);

// The font that stands in for "Quartz" in the string elements.
inline constexpr const char* kReadoutFont = "DSEG7 Classic";

}  // namespace host
