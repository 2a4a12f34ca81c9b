// man.cpp - Kestrum's manifold pressure and fuel flow gauge: one black dial
// with two scales, inches of mercury on the left and gallons per hour on
// the right, each around its own needle's pivot, and the needle both
// share.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "draw.h"
#include "registry.h"

namespace artwork {

namespace {

constexpr const char* kGauge = "Man";
constexpr int kDial = 292;
constexpr int kNeedle = 293;

// Tree order: the fuel-flow needle, then the pressure needle over it.
constexpr int kFuelFlowNeedle = 0;
constexpr int kPressureNeedle = 1;

// Manifold pressure, inches of mercury.
constexpr double kPressureGreenLow = 15, kPressureGreenHigh = 25;
// Fuel flow in the needle's tenths of a gallon per hour, and the fuel
// pressure limits its red marks stand for.
constexpr double kFlowGreenLow = 45, kFlowGreenHigh = 115;
constexpr double kFlowRedLow = 30, kFlowRedHigh = 245;

const frame::NeedleElement& needle(const Module& m, int nth) { return m.needle(kGauge, kNeedle, nth); }

// The pointers reach this far from their pivots: short enough that at the
// top of both scales (35 inHg, 25 gal/hr) the tip stays below the readout
// boxes, which cover the dial's top while they are on.
constexpr double kPointerReach = 80;
constexpr double kPinRadius = 3.6;

double pointer_reach(const Module& m) {
    for (const BitmapSpec& b : m.bitmaps())
        if (b.id == kNeedle) return std::min(kPointerReach, b.width - pixel_centre(needle(m, 0).base.offset).x - 0.4);
    throw std::runtime_error("Man needle bitmap is not listed");
}

struct Box {
    double x0, y0, x1, y1;
    bool holds(Vec p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// The readout boxes with a margin: nothing of a scale lies under them.
std::vector<Box> readouts(const Module& m) {
    constexpr double kMargin = 3;
    std::vector<Box> out;
    for (const frame::Element* e : m.elements(kGauge))
        if (e->kind == frame::kString) {
            auto* s = reinterpret_cast<const frame::StringElement*>(e);
            out.push_back({e->position.x - kMargin, e->position.y - kMargin, e->position.x + s->box_width + kMargin,
                           e->position.y + s->box_height + kMargin});
        }
    return out;
}

bool clear_of(const std::vector<Box>& boxes, Vec p) {
    for (const Box& b : boxes)
        if (b.holds(p)) return false;
    return true;
}

// A mark from inner to outer radius, its outer end drawn back to where it
// leaves the readout boxes clear.
void clear_tick(cairo_t* cr, const std::vector<Box>& boxes, Vec c, double angle, double inner, double outer,
                double width, Rgb colour) {
    double end = outer;
    auto corners_clear = [&](double r) {
        const Vec a = polar(c, r, angle);
        const Vec side = polar({0, 0}, width / 2, angle + 90);
        return clear_of(boxes, {a.x + side.x, a.y + side.y}) && clear_of(boxes, {a.x - side.x, a.y - side.y});
    };
    while (end > inner && !corners_clear(end)) end -= 0.5;
    if (end > inner + 1) tick(cr, c, angle, inner, end, width, colour);
}

// Marks and figures of one scale, around its own needle's pivot.
struct ScaleStyle {
    double from, to;  // the marked values
    double minor, major;  // mark steps
    double figure_step;
    double figure_divisor;  // figures show value / divisor
};

// A figure stands outside its mark, or, where a readout box would cover
// it there, inside it, between the needle's tip and the pivot.
void scale_figure(cairo_t* cr, const std::vector<Box>& boxes, const std::string& s, Vec c, double outside,
                  double inside, double angle) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    auto clear_at = [&](double r) {
        const Vec p = polar(c, r, angle);
        for (double dx : {-e.width / 2, e.width / 2})
            for (double dy : {-e.height / 2, e.height / 2})
                if (!clear_of(boxes, {p.x + dx, p.y + dy})) return false;
        return true;
    };
    figure(cr, s, c, clear_at(outside) ? outside : inside, angle, ink::white);
}

void draw_scale(cairo_t* cr, const std::vector<Box>& boxes, const Scale& scale, const ScaleStyle& s, double reach,
                double outer) {
    const Vec c = scale.pivot();
    auto marks = [&](double step, double inner, double end, double width) {
        const long count = std::lround((s.to - s.from) / step);
        for (long i = 0; i <= count; ++i)
            clear_tick(cr, boxes, c, scale.angle(s.from + i * step), inner, end, width, ink::white);
    };
    marks(s.minor, reach + 1, outer - 7, 1.8);
    marks(s.major, reach - 6, outer, 3.6);
    set_font(cr, Face::condensed_bold, 19);
    const long count = std::lround((s.to - s.from) / s.figure_step);
    for (long i = 0; i <= count; ++i) {
        const double v = s.from + i * s.figure_step;
        scale_figure(cr, boxes, std::to_string(std::lround(v / s.figure_divisor)), c, outer + 13, reach - 19,
                     scale.angle(v));
    }
}

void draw_dial(Canvas& canvas, const Module& m) {
    cairo_t* cr = canvas.cr();
    const Scale pressure(needle(m, kPressureNeedle));
    const Scale flow(needle(m, kFuelFlowNeedle));
    // The case is centred between the two pivots.
    const Vec c{(pressure.pivot().x + flow.pivot().x) / 2, pressure.pivot().y};
    const double radius = std::min({c.x, c.y, canvas.width() - c.x, canvas.height() - c.y});
    const double face = dial(cr, c, radius, 12, ink::face);
    const double reach = pointer_reach(m);
    const double outer = reach + 22;
    (void)face;

    // Green ranges along the outer end of the marks.
    arc_band(cr, pressure.pivot(), outer - 6, outer, pressure.angle(kPressureGreenLow),
             pressure.angle(kPressureGreenHigh), ink::green);
    // The flow scale's values fall clockwise: its arcs run from the high
    // value to the low one.
    arc_band(cr, flow.pivot(), outer - 6, outer, flow.angle(kFlowGreenHigh), flow.angle(kFlowGreenLow),
             ink::green);

    const std::vector<Box> boxes = readouts(m);
    draw_scale(cr, boxes, pressure, {.from = 10, .to = 35, .minor = 1, .major = 5, .figure_step = 5, .figure_divisor = 1},
               reach, outer);
    draw_scale(cr, boxes, flow, {.from = 40, .to = 240, .minor = 20, .major = 40, .figure_step = 40, .figure_divisor = 10},
               reach, outer);

    // Red marks at both ends of the flow scale, for the fuel pressure
    // limits.
    for (double v : {kFlowRedLow, kFlowRedHigh})
        clear_tick(cr, boxes, flow.pivot(), flow.angle(v), reach - 6, outer + 2, 4.4, ink::red);
    set_font(cr, Face::sans_bold, 8);
    figure(cr, "3.5 PSI", flow.pivot(), reach - 18, flow.angle(kFlowRedLow), ink::red);
    // The upper label beside its figure, which the readout box may have
    // pushed inside the scale.
    figure(cr, "19.5 PSI", flow.pivot(), reach - 26, flow.angle(kFlowRedHigh - 45), ink::red);

    // The boss both needles turn on: one dark bridge under both pivots.
    {
        const Vec a = pressure.pivot(), b = flow.pivot();
        const double r = kPinRadius + 5;
        rounded_rect(cr, std::min(a.x, b.x) - r, a.y - r, std::fabs(b.x - a.x) + 2 * r, 2 * r, r, Rgb{58, 58, 62});
        rounded_rect(cr, std::min(a.x, b.x) - r + 1.2, a.y - r + 1.2, std::fabs(b.x - a.x) + 2 * r - 2.4,
                     2 * r - 2.4, r - 1.2, Rgb{30, 30, 33});
    }

    // The legends, each on its own scale's side of the centre.
    set_font(cr, Face::sans_bold, 9.5);
    const double left = pressure.pivot().x - 42, right = flow.pivot().x + 42;
    // Below the pivots, clear of the figures the readouts push inside the
    // scales at the top.
    text(cr, "MAN", {left, c.y + 16}, ink::white);
    text(cr, "PRESS", {left, c.y + 28}, ink::white);
    text(cr, "IN HG", {left, c.y + 40}, ink::white);
    text(cr, "FUEL", {right, c.y + 16}, ink::white);
    text(cr, "FLOW", {right, c.y + 28}, ink::white);
    text(cr, "GAL/HR", {right, c.y + 40}, ink::white);
}

void draw_needle(Canvas& canvas, const Module& m) {
    cairo_t* cr = canvas.cr();
    const Vec pivot = pixel_centre(needle(m, 0).base.offset);
    pointer(cr, {.pivot = pivot, .length = pointer_reach(m), .width = 5, .tip_width = 5, .tip_length = 12});
    // A pin, not a hub: the two pivots stand a few pixels apart on the
    // dial's common boss, and two hubs there would read as one pivot
    // drawn twice.
    hub(cr, pivot, kPinRadius, Rgb{70, 70, 74}, Rgb{170, 170, 174});
}

const Register dial_artwork{{"kestrum", kDial, Role::image, draw_dial}};
const Register needle_artwork{{"kestrum", kNeedle, Role::image, draw_needle}};

}  // namespace

}  // namespace artwork
