// panel_render.cpp - see panel_render.h.
#include "panel_render.h"

#include "action_words.h"
#include "placeholders.h"

#include <cctype>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace host {

namespace {

// The screen behind the windows, and what a window without a background
// bitmap or colour shows.
constexpr double kScreen[3] = {0.11, 0.12, 0.13};
constexpr double kWindowDefault[3] = {0.16, 0.16, 0.17};
// Pop-up windows stand out from the panel beneath by a shadow and a rim.
constexpr double kShadowUnits = 4.0;

// Overlay colours and lettering, in image pixels.
constexpr double kParentColour[3] = {1.0, 0.85, 0.2};
constexpr double kEventColour[3] = {1.0, 0.5, 0.15};
constexpr double kFunctionColour[3] = {0.25, 0.85, 1.0};
constexpr double kLabelPx = 9.0;
constexpr const char* kLabelFont = "DejaVu Sans Condensed";
constexpr std::uint32_t kRepeatFlag = frame::MouseFlags::kLeftClickRepeat & ~frame::MouseFlags::kLeftClick;

cairo_surface_t* background_image(const Bitmap& b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.width, b.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_data(s) == nullptr) {
        cairo_surface_destroy(s);
        throw HostError("cannot hold a background of " + std::to_string(b.width) + " by " + std::to_string(b.height) +
                        " pixels in memory");
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < b.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < b.width; ++x) {
            const std::uint8_t* p = b.pixel(x, y);
            bool drawn = p[0] != 0 || p[1] != 0 || p[2] != 0;  // black is not drawn, as in a gauge
            row[x] = drawn ? 0xff000000u | p[0] << 16 | p[1] << 8 | p[2] : 0;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

}  // namespace

// Window backgrounds, converted once; the bitmaps live as long as the panel.
struct PanelRenderer::Backgrounds {
    std::map<const Bitmap*, cairo_surface_t*> surfaces;
    ~Backgrounds() {
        for (auto& [b, s] : surfaces) cairo_surface_destroy(s);
    }
    cairo_surface_t* of(const Bitmap& b) {
        auto it = surfaces.find(&b);
        if (it == surfaces.end()) it = surfaces.emplace(&b, background_image(b)).first;
        return it->second;
    }
};

namespace {

// The layers of a window, drawn in this order; a full composition draws
// them all, the unchanging layer the first two, a changed gauge the last two.
enum WindowLayer : unsigned {
    kWindowBack = 1,  // shadow, colour and background bitmap
    kGaugesStatic = 2,  // each gauge's leading static images
    kGaugesMoving = 4,  // everything of each gauge drawn over those
    kWindowRim = 8,  // a pop-up's rim, over its gauges
    kWholeWindow = 15,
};

GaugeLayer gauge_layer(unsigned layers) {
    bool fixed = layers & kGaugesStatic, moving = layers & kGaugesMoving;
    return fixed && moving ? GaugeLayer::kAll : fixed ? GaugeLayer::kStatic : GaugeLayer::kMoving;
}

// Draws the layers of a window, all its gauges or only `only`, their
// moving parts `blend` of the way from the step before.
void draw_window(cairo_t* cr, const panel::Window& w, bool popup, PanelRenderer::Backgrounds& backgrounds,
                 RenderCache& cache, unsigned layers, double blend, const panel::PlacedGauge* only = nullptr) {
    cairo_save(cr);
    cairo_translate(cr, w.x, w.y);
    // A see-through window (black background, no bitmap) casts no shadow.
    if (popup && !w.see_through() && (layers & kWindowBack)) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_rectangle(cr, kShadowUnits, kShadowUnits, w.width, w.height);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 0, 0, w.width, w.height);
    cairo_clip(cr);
    if (layers & kWindowBack) {
        // background_color colours the window where no bitmap is drawn;
        // black, like black in a bitmap, is not drawn.
        const auto& colour = w.config->background;
        bool black = colour && colour->r == 0 && colour->g == 0 && colour->b == 0;
        if (colour)
            cairo_set_source_rgb(cr, colour->r / 255.0, colour->g / 255.0, colour->b / 255.0);
        else
            cairo_set_source_rgb(cr, kWindowDefault[0], kWindowDefault[1], kWindowDefault[2]);
        if ((!w.background || popup) && !black) cairo_paint(cr);
        if (w.background) {
            // The bitmap is stretched over the window, as the simulator does.
            cairo_save(cr);
            cairo_scale(cr, w.width / w.background->width, w.height / w.background->height);
            cairo_set_source_surface(cr, backgrounds.of(*w.background), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }
    if (layers & (kGaugesStatic | kGaugesMoving))
        for (const panel::PlacedGauge& g : w.gauges) {
            if (g.gauge == nullptr || !g.drawn() || (only != nullptr && &g != only)) continue;
            cairo_save(cr);
            cairo_translate(cr, g.x, g.y);
            cairo_scale(cr, 1 / g.scale_x(), 1 / g.scale_y());
            draw_gauge(cr, *g.gauge, 0, 0, 1.0, cache, gauge_layer(layers), blend);
            cairo_restore(cr);
        }
    // Gauges that could not be loaded, and a background bitmap that could
    // not be: outlines, unchanging.
    if ((layers & kGaugesStatic) && only == nullptr) {
        draw_missing_background(cr, w);
        draw_missing_gauges(cr, w);
    }
    cairo_restore(cr);
    if (popup && (layers & kWindowRim)) {
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0.55, 0.56, 0.58);
        cairo_set_line_width(cr, 1.0);
        cairo_rectangle(cr, w.x + 0.5, w.y + 0.5, w.width - 1, w.height - 1);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

// ---------------------------------------------------------------- overlay

const char* cursor_mark(std::int32_t cursor) {
    switch (cursor) {
    case frame::Cursor::kUpArrow:
        return "\u2191";
    case frame::Cursor::kDownArrow:
        return "\u2193";
    case frame::Cursor::kHand:
        return "\u261b";
    default:
        return "";
    }
}

struct DeviceBox {
    double x, y, w, h;
};

bool overlaps(const OverlayLabel& a, const OverlayLabel& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The labels of one window's areas, placed so that none covers another:
// each at the top left of its area, else lower down (below the area's
// bottom a few lines more) or higher up, ending at the area's right edge
// or beside it;
// where none of those is free, in its short form ("↓ 65660" for "↓ event
// 65660"), which may also go further down; where that finds no room
// either, the area keeps its outline and goes without a label.
class LabelPlacer {
public:
    LabelPlacer(cairo_t* cr, double image_width, std::vector<OverlayLabel>& placed)
        : cr_(cr), image_width_(image_width), placed_(placed) {
        cairo_select_font_face(cr, kLabelFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, kLabelPx);
    }

    void place(const std::string& text, const std::string& brief, const DeviceBox& area, double x, double y,
               double bottom, const double colour[3]) {
        const double line = kLabelPx * 1.15 + 2;
        for (int form = 0; form < 2; ++form) {
            const std::string& t = form == 0 ? text : brief;
            if (form == 1 && brief == text) break;
            OverlayLabel l{t, 0, 0, width(t), line, {colour[0], colour[1], colour[2]}, form == 1};
            const double lowest = std::max(bottom, y + line) + (form == 0 ? 3 : 8) * line;
            std::vector<double> ys;
            for (double ly = y; ly + line <= lowest + 1e-9; ly += line) ys.push_back(ly);
            for (int up = 1; up <= (form == 0 ? 2 : 4) && y - up * line >= 0; ++up) ys.push_back(y - up * line);
            // Over the area first, then beside it.
            const std::array<std::array<double, 2>, 2> xs{{{x, area.x + area.w - l.width},
                                                           {area.x - l.width, area.x + area.w + 2}}};
            for (const auto& side : xs)
                for (double ly : ys)
                    for (double lx : side) {
                        l.x = std::clamp(lx, 0.0, std::max(0.0, image_width_ - l.width));
                        l.y = ly;
                        if (std::none_of(placed_.begin(), placed_.end(),
                                         [&](const OverlayLabel& o) { return overlaps(l, o); })) {
                            placed_.push_back(l);
                            return;
                        }
                    }
        }
        ++left_out_;
    }

    int left_out() const { return left_out_; }

private:
    double width(const std::string& t) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr_, t.c_str(), &ext);
        return ext.x_advance + 4;
    }

    cairo_t* cr_;
    double image_width_;
    std::vector<OverlayLabel>& placed_;
    int left_out_ = 0;
};

// An area's action in few letters: an event by its number, a function by
// its last word ("AsiReadoutToggle"), a zoom by its window ("zoom 1001").
std::string brief_action(const std::string& action) {
    if (action.rfind("event ", 0) == 0) return action.substr(6);
    if (action.rfind("ZoomWindowAction ", 0) == 0) return "zoom " + action.substr(17);
    auto space = action.rfind(' ');
    return space == std::string::npos ? action : action.substr(space + 1);
}

void outline(cairo_t* cr, const DeviceBox& b, const double colour[3], bool dashed, double fill) {
    if (fill > 0) {
        cairo_set_source_rgba(cr, colour[0], colour[1], colour[2], fill);
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        cairo_fill(cr);
    }
    double dash[] = {4.0, 3.0};
    cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
    cairo_set_line_width(cr, dashed ? 1.0 : 1.4);
    cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
    cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, std::max(b.w - 1, 0.0), std::max(b.h - 1, 0.0));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Every area of one gauge's mouse list, nested as the host matches them:
// the outlines drawn (when `draw`), the labels placed.
void overlay_gauge(cairo_t* cr, const panel::Window& w, const panel::PlacedGauge& g, double scale, bool draw,
                   LabelPlacer& labels) {
    const frame::MouseArea* list = g.gauge->header()->mouse_list;
    if (list == nullptr || !g.drawn()) return;
    auto device = [&](double gx, double gy, double gw, double gh) {
        double sx = scale / g.scale_x(), sy = scale / g.scale_y();
        return DeviceBox{(w.x + g.x) * scale + gx * sx, (w.y + g.y) * scale + gy * sy, gw * sx, gh * sy};
    };
    struct Open {
        double x, y;
    };
    std::vector<Open> parents;
    constexpr int kMaxEntries = 4096;
    for (int i = 0; i < kMaxEntries && list[i].kind != frame::kMouseEnd; ++i) {
        const frame::MouseArea& a = list[i];
        double ox = parents.empty() ? 0 : parents.back().x, oy = parents.empty() ? 0 : parents.back().y;
        if (a.kind == frame::kMouseEndParent) {
            if (!parents.empty()) parents.pop_back();
            continue;
        }
        bool whole = a.width == 0 && a.height == 0;
        double x = ox + a.x, y = oy + a.y;
        double bw = whole ? g.gauge->width() : a.width, bh = whole ? g.gauge->height() : a.height;
        DeviceBox box = device(x, y, bw, bh);
        if (a.kind == frame::kMouseParent) {
            parents.push_back({x, y});
            if (draw) outline(cr, box, kParentColour, true, 0);
            if (a.help_id != 0) {
                // The whole gauge's help id at its lower left, an inner
                // parent's under its top edge.
                double ly = whole ? box.y + box.h - kLabelPx * 1.15 - 3 : box.y + 1;
                std::string help = std::to_string(a.help_id);
                labels.place("help " + help, help, box, box.x + 1, ly, box.y + box.h + kLabelPx * 2, kParentColour);
            }
            continue;
        }
        std::string action = area_action(*g.gauge, a);
        std::string brief = brief_action(action);
        const double* colour = a.function == nullptr && a.event != 0 ? kEventColour : kFunctionColour;
        // Areas that repeat while held are marked with a circling arrow.
        if (a.flags & kRepeatFlag) {
            action += " \u21bb";
            brief += "\u21bb";
        }
        if (draw) outline(cr, box, colour, false, 0.12);
        std::string mark = cursor_mark(a.cursor);
        labels.place(mark.empty() ? action : mark + " " + action, mark.empty() ? brief : mark + brief, box, box.x + 2,
                     box.y + 2, box.y + box.h, colour);
    }
}

// One window's overlay: the outlines of its gauges' areas, then their
// labels over them. Returns how many areas went without a label.
int overlay_window(cairo_t* cr, const panel::Window& w, double scale, double image_width, bool draw,
                   std::vector<OverlayLabel>& placed) {
    cairo_save(cr);
    LabelPlacer labels(cr, image_width, placed);
    for (const panel::PlacedGauge& g : w.gauges) overlay_gauge(cr, w, g, scale, draw, labels);
    if (draw)
        for (const OverlayLabel& l : placed) {
            cairo_set_source_rgba(cr, 0, 0, 0, 0.72);
            cairo_rectangle(cr, l.x, l.y, l.width, l.height);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, l.colour[0], l.colour[1], l.colour[2]);
            cairo_move_to(cr, l.x + 2, l.y + 1 + kLabelPx * 0.95);
            cairo_show_text(cr, l.text.c_str());
        }
    cairo_restore(cr);
    return labels.left_out();
}

}  // namespace

OverlayLabels overlay_labels(const panel::Panel& panel, double scale) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    OverlayLabels out;
    for (std::size_t i = 0; i < panel.windows().size(); ++i) {
        const panel::Window& w = panel.windows()[i];
        if (!panel.visible(w)) continue;
        std::vector<OverlayLabel> placed;
        out.left_out += overlay_window(cr, w, scale, panel_image_width(panel, scale), false, placed);
        for (OverlayLabel& l : placed) l.window = static_cast<int>(i);
        out.labels.insert(out.labels.end(), placed.begin(), placed.end());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return out;
}

// Sizes are clamped before they become integers; the commands refuse a
// screen this large before it gets here.
int panel_image_width(const panel::Panel& p, double scale) {
    return static_cast<int>(std::lround(std::clamp(p.screen_width() * scale, 1.0, 65536.0)));
}
int panel_image_height(const panel::Panel& p, double scale) {
    return static_cast<int>(std::lround(std::clamp(p.screen_height() * scale, 1.0, 65536.0)));
}

std::optional<std::string> screen_pixels_problem(const panel::Panel& p, double scale) {
    double w = p.screen_width() * scale, h = p.screen_height() * scale;
    if (std::round(w) * std::round(h) <= kMaxScreenPixels) return std::nullopt;
    auto whole = [](double v) { return std::to_string(static_cast<long long>(std::min(std::round(v), 1e15))); };
    return "the screen would be " + whole(w) + " x " + whole(h) + " pixels, above the " +
           whole(kMaxScreenPixels) + " (8192 x 8192) an image may have";
}

double within_screen_pixels(const panel::Panel& p, double scale) {
    double fit = std::sqrt(kMaxScreenPixels / (p.screen_width() * p.screen_height()));
    while (screen_pixels_problem(p, std::min(scale, fit))) fit *= 0.999;
    return std::min(scale, fit);
}

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface image_surface(int w, int h) {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        throw HostError("cannot make an image of " + std::to_string(w) + " by " + std::to_string(h) + " pixels");
    return s;
}

// The pixels a drawing in screen units touches, clipped to the image.
PixelRect pixels_of(double x0, double y0, double x1, double y1, double scale, int width, int height) {
    auto clamp = [](double v, int hi) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi))); };
    int left = clamp(std::floor(x0 * scale), width), top = clamp(std::floor(y0 * scale), height);
    int right = clamp(std::ceil(x1 * scale), width), bottom = clamp(std::ceil(y1 * scale), height);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

bool intersect(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The rectangle's pixels, row after row, to compare with after drawing.
void copy_pixels(cairo_surface_t* s, const PixelRect& r, std::vector<std::uint32_t>& out) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    out.resize(static_cast<std::size_t>(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * r.width],
                    data + static_cast<std::size_t>(r.y + y) * stride + static_cast<std::size_t>(r.x) * 4,
                    static_cast<std::size_t>(r.width) * 4);
}

bool same_pixels(cairo_surface_t* s, const PixelRect& r, const std::vector<std::uint32_t>& before) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < r.height; ++y)
        if (std::memcmp(&before[static_cast<std::size_t>(y) * r.width],
                        data + static_cast<std::size_t>(r.y + y) * stride + static_cast<std::size_t>(r.x) * 4,
                        static_cast<std::size_t>(r.width) * 4) != 0)
            return false;
    return true;
}

}  // namespace

// One visible gauge instance, as the last frame drew it.
struct GaugeSlot {
    const panel::Window* window = nullptr;
    const panel::PlacedGauge* gauge = nullptr;
    bool popup = false;
    PixelRect rect;  // every pixel its drawing can touch
    // No other gauge and no window above touches its rectangle, so that it
    // can be drawn over the unchanging layer alone.
    bool alone = false;
    std::string key;  // its moving layer's draw state
};

struct PanelRenderer::State {
    Surface frame{nullptr, cairo_surface_destroy};
    Surface layer{nullptr, cairo_surface_destroy};  // the unchanging layer
    int width = 0, height = 0;
    double scale = 0;
    bool overlay = false;
    std::vector<bool> visible;  // per window
    std::vector<std::pair<double, double>> places;  // per window: a dragged pop-up moves
    std::string static_key;  // the unchanging layer's draw state
    std::vector<GaugeSlot> slots;
    FrameChanges changes;
    std::vector<std::uint32_t> before;
};

PanelRenderer::PanelRenderer(const panel::Panel& panel)
    : panel_(panel), cache_(std::make_unique<RenderCache>()), backgrounds_(std::make_unique<Backgrounds>()),
      state_(std::make_unique<State>()) {}

std::unique_ptr<RenderCache> PanelRenderer::take_cache() {
    auto out = std::move(cache_);
    cache_ = std::make_unique<RenderCache>();
    return out;
}

void PanelRenderer::use_cache(std::unique_ptr<RenderCache> cache) {
    if (cache) cache_ = std::move(cache);
}

PanelRenderer::~PanelRenderer() = default;

void PanelRenderer::draw(cairo_t* cr, const PanelImage& image) {
    const panel::Panel& p = panel_;
    cairo_save(cr);
    cairo_set_source_rgb(cr, kScreen[0], kScreen[1], kScreen[2]);
    cairo_paint(cr);
    // A window covers the windows beneath it, their overlays included:
    // where it lies, clicks reach it and not them.
    for (std::size_t i = 0; i < p.windows().size(); ++i) {
        const panel::Window& w = p.windows()[i];
        if (!p.visible(w)) continue;
        cairo_save(cr);
        cairo_scale(cr, image.scale, image.scale);
        draw_window(cr, w, i > 0, *backgrounds_, *cache_, kWholeWindow, image.blend);
        cairo_restore(cr);
        if (image.mouse_overlay) {
            std::vector<OverlayLabel> placed;
            overlay_window(cr, w, image.scale, panel_image_width(p, image.scale), true, placed);
        }
    }
    cairo_restore(cr);
}

const FrameChanges& PanelRenderer::update(const PanelImage& image) {
    const panel::Panel& p = panel_;
    State& st = *state_;
    if (auto problem = screen_pixels_problem(p, image.scale)) throw HostError(*problem);
    int width = panel_image_width(p, image.scale), height = panel_image_height(p, image.scale);
    std::vector<bool> visible;
    std::vector<std::pair<double, double>> places;
    std::string static_key;
    for (const panel::Window& w : p.windows()) {
        visible.push_back(p.visible(w));
        places.emplace_back(w.x, w.y);
        if (visible.back())
            for (const panel::PlacedGauge& g : w.gauges)
                if (g.gauge != nullptr && g.drawn()) append_draw_key(*g.gauge, GaugeLayer::kStatic, static_key);
    }
    st.changes.rects.clear();
    st.changes.whole = false;

    bool same_layout = st.frame && width == st.width && height == st.height && image.scale == st.scale &&
                       image.mouse_overlay == st.overlay && visible == st.visible && places == st.places &&
                       static_key == st.static_key;
    if (!same_layout) {
        if (!st.frame || width != st.width || height != st.height) {
            st.frame = image_surface(width, height);
            st.layer = image_surface(width, height);
            st.width = width;
            st.height = height;
        }
        st.scale = image.scale;
        st.overlay = image.mouse_overlay;
        st.visible = visible;
        st.places = places;
        st.static_key = static_key;
        // The unchanging layer: the screen, and each window's back and its
        // gauges' static images, in window order.
        cairo_t* cr = cairo_create(st.layer.get());
        cairo_set_source_rgb(cr, kScreen[0], kScreen[1], kScreen[2]);
        cairo_paint(cr);
        cairo_scale(cr, image.scale, image.scale);
        for (std::size_t i = 0; i < p.windows().size(); ++i)
            if (visible[i]) draw_window(cr, p.windows()[i], i > 0, *backgrounds_, *cache_, kWindowBack | kGaugesStatic, 1.0);
        cairo_destroy(cr);
        cairo_surface_flush(st.layer.get());
        cr = cairo_create(st.frame.get());
        draw(cr, image);
        cairo_destroy(cr);
        cairo_surface_flush(st.frame.get());

        // Where each visible gauge draws, and whether anything else does.
        std::vector<PixelRect> areas(p.windows().size());  // each window's, its shadow's included
        for (std::size_t i = 0; i < p.windows().size(); ++i) {
            const panel::Window& w = p.windows()[i];
            double shadow = i > 0 ? kShadowUnits : 0;
            areas[i] = pixels_of(w.x, w.y, w.x + w.width + shadow, w.y + w.height + shadow, image.scale, width, height);
        }
        st.slots.clear();
        for (std::size_t i = 0; i < p.windows().size(); ++i) {
            if (!visible[i]) continue;
            const panel::Window& w = p.windows()[i];
            std::size_t first = st.slots.size();
            for (const panel::PlacedGauge& g : w.gauges) {
                if (g.gauge == nullptr || !g.drawn()) continue;
                GaugeSlot slot;
                slot.window = &w;
                slot.gauge = &g;
                slot.popup = i > 0;
                double x0 = std::max(w.x + g.x, w.x), y0 = std::max(w.y + g.y, w.y);
                double x1 = std::min(w.x + g.x + g.width, w.x + w.width);
                double y1 = std::min(w.y + g.y + g.height, w.y + w.height);
                slot.rect = pixels_of(x0, y0, std::max(x0, x1), std::max(y0, y1), image.scale, width, height);
                slot.alone = !image.mouse_overlay;
                for (std::size_t k = i + 1; k < p.windows().size(); ++k)
                    if (visible[k] && intersect(areas[k], slot.rect)) slot.alone = false;
                append_draw_key(*g.gauge, GaugeLayer::kMoving, slot.key, image.blend);
                st.slots.push_back(std::move(slot));
            }
            for (std::size_t a = first; a < st.slots.size(); ++a)
                for (std::size_t b = first; b < st.slots.size(); ++b)
                    if (a != b && intersect(st.slots[a].rect, st.slots[b].rect)) st.slots[a].alone = false;
        }
        st.changes.whole = true;
        st.changes.rects.push_back({0, 0, width, height});
        return st.changes;
    }

    std::string key;
    for (GaugeSlot& slot : st.slots) {
        key.clear();
        append_draw_key(*slot.gauge->gauge, GaugeLayer::kMoving, key, image.blend);
        if (key == slot.key) continue;
        slot.key = key;
        const PixelRect& r = slot.rect;
        if (r.width == 0 || r.height == 0) continue;
        copy_pixels(st.frame.get(), r, st.before);
        cairo_t* cr = cairo_create(st.frame.get());
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
        if (slot.alone) {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, st.layer.get(), 0, 0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_scale(cr, image.scale, image.scale);
            draw_window(cr, *slot.window, slot.popup, *backgrounds_, *cache_, kGaugesMoving | kWindowRim, image.blend,
                        slot.gauge);
        } else {
            draw(cr, image);
        }
        cairo_destroy(cr);
        cairo_surface_flush(st.frame.get());
        if (!same_pixels(st.frame.get(), r, st.before)) st.changes.rects.push_back(r);
    }
    return st.changes;
}

cairo_surface_t* PanelRenderer::frame() const { return state_->frame.get(); }

cairo_surface_t* PanelRenderer::render(const PanelImage& image) {
    update(image);
    return copy_frame();
}

cairo_surface_t* PanelRenderer::copy_frame() const {
    const State& st = *state_;
    if (!st.frame) throw HostError("no frame drawn yet");
    Surface copy = image_surface(st.width, st.height);
    cairo_surface_flush(copy.get());
    const unsigned char* from = cairo_image_surface_get_data(st.frame.get());
    unsigned char* to = cairo_image_surface_get_data(copy.get());
    int from_stride = cairo_image_surface_get_stride(st.frame.get());
    int to_stride = cairo_image_surface_get_stride(copy.get());
    for (int y = 0; y < st.height; ++y)
        std::memcpy(to + static_cast<std::size_t>(y) * to_stride, from + static_cast<std::size_t>(y) * from_stride,
                    static_cast<std::size_t>(st.width) * 4);
    cairo_surface_mark_dirty(copy.get());
    return copy.release();
}

}  // namespace host
