// panel_render.h - draws a whole panel as the screen shows it: every
// visible window at its place, its background and its gauges, and on
// request the designer's overlay of every mouse area.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cairo.h>

#include "panel.h"
#include "render.h"

namespace host {

struct PanelImage {
    double scale = 1.0;  // image pixels per screen unit
    bool mouse_overlay = false;
    // Between two steps of the host: how far the moving parts have gone
    // from the step before (0) to the present one (1), as blend_turn says.
    double blend = 1.0;
};

// The image's size in pixels for a panel at a scale.
int panel_image_width(const panel::Panel& panel, double scale);
int panel_image_height(const panel::Panel& panel, double scale);
// Nothing when the image at `scale` holds at most kMaxScreenPixels; else
// why not, "the screen would be W x H pixels, above ...". The renderer
// draws no larger image (it throws HostError with these words).
std::optional<std::string> screen_pixels_problem(const panel::Panel& panel, double scale);
// The largest scale at most `scale` whose image is within the bound.
double within_screen_pixels(const panel::Panel& panel, double scale);

// A label of the mouse overlay, in image pixels. Labels of one window never
// overlap: where an area's label finds no free place near it, even in its
// short form, the area goes without one.
struct OverlayLabel {
    std::string text;
    double x = 0, y = 0, width = 0, height = 0;
    double colour[3] = {0, 0, 0};
    bool brief = false;  // the short form ("↓ 65660")
    int window = 0;  // index in the panel's windows
};
struct OverlayLabels {
    std::vector<OverlayLabel> labels;
    int left_out = 0;  // areas without a label
};
// The labels the overlay draws over the visible windows at `scale`.
OverlayLabels overlay_labels(const panel::Panel& panel, double scale);

// A rectangle of the image, in pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// What one update changed in the renderer's frame.
struct FrameChanges {
    // The whole image was drawn anew: the first frame, a new size or scale,
    // a window opened, closed or moved, the overlay switched. `rects` then holds
    // the one rectangle of the whole image.
    bool whole = false;
    // The rectangles whose pixels differ from the frame before, each drawn
    // completely; they may overlap. Empty: the frame is identical to the
    // one before, pixel for pixel.
    std::vector<PixelRect> rects;
    bool identical() const { return rects.empty(); }
};

// Draws one panel again and again, each frame only where something
// changed. It keeps, from one frame to the next:
// - the Cairo images of the gauges' bitmaps and of the window backgrounds;
// - the unchanging layer of the screen (the screen, each window's shadow
//   and background, each gauge's leading static images), composed once at
//   the image's scale and kept until the size, the scale, the open windows,
//   a window's place (a dragged pop-up) or a failure that blanks a face
//   change it;
// - per gauge instance, what its elements showed (their draw state), so
//   that a gauge whose state is unchanged is not drawn again;
// - the frame itself.
// A changed gauge is drawn over a copy of the unchanging layer where no
// other gauge or window overlaps it, else its rectangle is composed again
// from every layer. Either way the pixels are those of a full composition.
// It must not outlive the panel. It uses one thread, the host's.
class PanelRenderer {
public:
    explicit PanelRenderer(const panel::Panel& panel);
    ~PanelRenderer();
    PanelRenderer(const PanelRenderer&) = delete;
    PanelRenderer& operator=(const PanelRenderer&) = delete;

    // Brings the frame up to date with the gauges' draw state and the open
    // windows, and says which rectangles changed since the last update.
    // The reference stays valid until the next update. Throws HostError if
    // the image cannot be allocated.
    const FrameChanges& update(const PanelImage& image);
    // The frame as of the last update (RGB24, the image's size), owned by
    // the renderer: read it, do not keep it past the next update.
    cairo_surface_t* frame() const;
    // A copy of the frame in a new image surface that the caller destroys,
    // to hand to another thread. Throws HostError if it cannot be allocated.
    cairo_surface_t* copy_frame() const;
    // Updates, then returns copy_frame().
    cairo_surface_t* render(const PanelImage& image);

    // Draws the whole panel afresh, every layer, reusing nothing but the
    // converted bitmaps, with the context's origin at the screen's top
    // left: the plain composition that update() must match.
    void draw(cairo_t* cr, const PanelImage& image);

    // The gauges' bitmaps as converted so far, handed from the renderer of
    // a panel to the one of the same panel placed anew on the same host
    // (relayout: the same modules), which then converts none again.
    std::unique_ptr<RenderCache> take_cache();
    void use_cache(std::unique_ptr<RenderCache> cache);

    struct Backgrounds;
    struct State;

private:
    const panel::Panel& panel_;
    std::unique_ptr<RenderCache> cache_;
    std::unique_ptr<Backgrounds> backgrounds_;
    std::unique_ptr<State> state_;
};

}  // namespace host
