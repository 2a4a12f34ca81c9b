// vor.cpp - Navrel's course deviation indicators: a square case with a
// round bezel, the course index at the top and the course knob at the lower
// left; a black course card graduated every 5 degrees, seen through a ring
// of the face plate; the plate itself with its deviation dots, drawn as the
// card's mask; the white needle and the flag pictures.
//
// Vor2 shows the same pictures as Vor1, except that its plate has no
// glideslope scale.
#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <stdexcept>
#include <string>

#include "draw.h"
#include "registry.h"

namespace artwork {

namespace {

constexpr const char* kModule = "navrel";

// Plate, card and bezel radii about the card's centre, in gauge pixels.
constexpr double kPlateRadius = 86;   // the plate the card turns behind
constexpr double kRingRadius = 89;    // the chrome edge of the plate
constexpr double kWindowRadius = 118; // where the bezel's lip hides the card
constexpr double kBezelOuter = 141;
constexpr double kBezelWidth = 13;

// The needle: a white bar whose centre lies kNeedleRow rows down its
// bitmap. Both Vor1 needles draw this one bitmap about pivot rows a row
// apart, so each stands a little off its own pivot line; the scales are
// laid out where the bars really stand.
constexpr double kNeedleRow = 4;
constexpr double kNeedleHalfWidth = 2;

// The scale: the centre ring where both needles cross at 0, and four dots
// either side of it on the glideslope needle's rest line (where the
// deviation needle stands) and, in Vor1, on the deviation needle's rest
// line (where the glideslope needle stands), at 2/5, 3/5, 4/5 and full
// scale. The ring's line is the first fifth, as on the real instrument;
// the tables make a fifth about ten pixels on the course scale and six on
// the glideslope scale, so the ring lies between the two.
constexpr double kRingMid = 7.5;
constexpr double kRingLine = 1.8;
constexpr double kCourseDotRadius = 2.4;
constexpr double kGlideslopeDotRadius = 1.7;
constexpr int kFifths = 5;

constexpr Rgb kPlate{22, 22, 25};
constexpr Rgb kFlagRecess{8, 8, 9};
constexpr Rgb kCard{20, 20, 22};
constexpr Rgb kChrome{150, 152, 156};
constexpr Rgb kCase{40, 40, 44};

// Where the centre line of a needle's bar lies: the host turns the bitmap
// about its offset point, placed on the needle's position, so a point
// `along` the bar from the pivot and `across` below the pivot row stands
// at position + R(angle) (along, across).
struct Bar {
    Vec pivot;      // the needle's position, a point between pixels
    double across;  // the bar's centre line below the pivot row
    Scale scale;
    Vec at(double value, double along) const {
        const double a = radians(scale.angle(value));
        return {pivot.x + along * std::cos(a) - across * std::sin(a),
                pivot.y + along * std::sin(a) + across * std::cos(a)};
    }
};

Bar bar(const frame::NeedleElement& n) {
    return {{double(n.base.position.x), double(n.base.position.y)}, kNeedleRow - n.base.offset.y, Scale(n)};
}

// Where the bar for a value crosses the line y = row (or x = column).
double crossing_x(const Bar& b, double value, double row) {
    const Vec p0 = b.at(value, 0), p1 = b.at(value, 1);
    return p0.x + (row - p0.y) / (p1.y - p0.y) * (p1.x - p0.x);
}
double crossing_y(const Bar& b, double value, double column) {
    const Vec p0 = b.at(value, 0), p1 = b.at(value, 1);
    return p0.y + (column - p0.x) / (p1.x - p0.x) * (p1.y - p0.y);
}

struct Dot {
    Vec centre;
    double radius;
};

// The scale of a gauge, read from its needles: the ring's centre and the
// dots (none on the glideslope column without a glideslope needle).
struct Plate {
    Vec centre;
    std::vector<Dot> dots;
};

Plate plate(const Module& m, const char* gauge) {
    std::vector<const frame::NeedleElement*> needles;
    for (const frame::Element* e : m.elements(gauge))
        if (e->kind == frame::kNeedle) needles.push_back(reinterpret_cast<const frame::NeedleElement*>(e));
    if (needles.empty()) throw std::runtime_error(std::string(gauge) + " has no needle");
    const Bar course = bar(*needles[0]);
    // Value 0 hangs the deviation needle straight down: its column. Without
    // a glideslope needle the row is Vor1's, so that both plates match.
    const Bar glide = bar(needles.size() > 1 ? *needles[1] : m.needle("Vor1", 257, 1));
    Plate p;
    p.centre = {course.at(0, 0).x, glide.at(0, 0).y};
    auto fifths = [](const Scale& s, auto&& place) {
        for (double end : {s.first_value(), s.last_value()})
            for (int k = 2; k <= kFifths; ++k) place(end * k / kFifths);
    };
    fifths(course.scale, [&](double v) {
        p.dots.push_back({{crossing_x(course, v, p.centre.y), p.centre.y}, kCourseDotRadius});
    });
    if (needles.size() > 1)
        fifths(glide.scale, [&](double v) {
            p.dots.push_back({{p.centre.x, crossing_y(glide, v, p.centre.x)}, kGlideslopeDotRadius});
        });
    return p;
}

void centre_ring(cairo_t* cr, Vec centre) {
    ring(cr, centre, kRingMid - kRingLine / 2, kRingMid + kRingLine / 2, ink::white);
}

// The records the face is drawn to fit: the card sprite, and the flag
// windows and readout box that sit over it.
struct Layout {
    Vec centre;  // the card's centre; the host places the texture centre here
    const frame::IconElement* to_from = nullptr;
    const frame::StringElement* readout = nullptr;
};

Layout layout(const Module& m, const char* gauge) {
    Layout l;
    bool card = false;
    for (const frame::Element* e : m.elements(gauge)) {
        if (e->kind == frame::kSprite) {
            l.centre = {double(e->offset.x), double(e->offset.y)};
            card = true;
        } else if (e->kind == frame::kIcon && l.to_from == nullptr) {
            l.to_from = reinterpret_cast<const frame::IconElement*>(e);
        } else if (e->kind == frame::kString) {
            l.readout = reinterpret_cast<const frame::StringElement*>(e);
        }
    }
    if (!card || l.to_from == nullptr || l.readout == nullptr)
        throw std::runtime_error(std::string(gauge) + " lacks its card, flag window or readout");
    return l;
}

// --------------------------------------------------------------- face

void draw_knob(cairo_t* cr, Vec c, double radius) {
    // Knurled rim, then a domed cap with a white pointer line.
    fill_circle(cr, c, radius, Rgb{58, 58, 62});
    for (int i = 0; i < 48; ++i) tick(cr, c, i * 7.5, radius - 3.5, radius, 1.4, Rgb{26, 26, 28});
    hub(cr, c, radius - 5, Rgb{34, 34, 37}, Rgb{76, 76, 80});
    set_font(cr, Face::sans_bold, 8);
    text(cr, "OBS", {c.x, c.y + 1}, Rgb{200, 200, 196});
}

void draw_face(Canvas& canvas, const Module& m) {
    cairo_t* cr = canvas.cr();
    const Layout l = layout(m, "Vor1");
    const Vec c = l.centre;

    // The square case, the round bezel and a plain black face under the card.
    rounded_rect(cr, 0.5, 0.5, canvas.width() - 1, canvas.height() - 1, 20, kCase);
    const double face = dial(cr, c, kBezelOuter, kBezelWidth, kPlate);
    (void)face;

    // The course index over the card's top, its reciprocal at the bottom.
    polygon(cr, {{c.x - 8, c.y - 136}, {c.x + 8, c.y - 136}, {c.x, c.y - 123}}, ink::white);
    polygon(cr, {{c.x - 5, c.y + 131}, {c.x + 5, c.y + 131}, {c.x, c.y + 122}}, ink::white);

    // Under the mask the plate shows only if the card fails to draw; keep
    // it plain, with the centre circle where the needles rest.
    centre_ring(cr, plate(m, "Vor1").centre);

    draw_knob(cr, {34, 264}, 25);
    screw(cr, {14, 14}, 6, 40);
    screw(cr, {canvas.width() - 14.0, 14}, 6, 115);
    screw(cr, {canvas.width() - 14.0, canvas.height() - 14.0}, 6, 70);
    screw(cr, {14, canvas.height() - 14.0}, 6, 150);
}

// --------------------------------------------------------------- card

void draw_card(Canvas& canvas, const Module&) {
    cairo_t* cr = canvas.cr();
    const Vec c{canvas.width() / 2.0, canvas.height() / 2.0};
    // The host draws the card at 0.97: these are texture pixels.
    fill_circle(cr, c, canvas.width() / 2.0, kCard);
    ticks_around(cr, c, 270, 5, 72, {114, 124, 1.6, ink::white});
    ticks_around(cr, c, 270, 10, 36, {108, 124, 2.2, ink::white});
    const char* names[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
    for (int i = 0; i < 12; ++i) {
        const bool cardinal = i % 3 == 0;
        set_font(cr, cardinal ? Face::sans_bold : Face::condensed_bold, cardinal ? 17 : 15);
        figure(cr, names[i], c, 98, 270 + 30 * i, ink::white, Turn::radial);
    }
}

// --------------------------------------------------------------- mask

void draw_mask(Canvas& canvas, const Module& m, const char* gauge) {
    cairo_t* cr = canvas.cr();
    const Layout l = layout(m, gauge);
    const Vec c = l.centre;

    // The card shows in the ring between the plate and the bezel's lip.
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, kWindowRadius, 0, 2 * std::numbers::pi);
    fill_window(cr);
    ring(cr, c, kPlateRadius, kRingRadius, kChrome);
    fill_circle(cr, c, kPlateRadius, kPlate);

    // The readout paints its own grey box while it is on; while it is off
    // the card under the index must read, so nothing is cut into the ring.

    // The flag window, a dark recess the flag pictures fill.
    const frame::Point f = l.to_from->base.position;
    const BitmapSpec* flag = nullptr;
    for (const BitmapSpec& b : m.bitmaps())
        if (b.id == l.to_from->base.bitmap) flag = &b;
    if (flag == nullptr) throw std::runtime_error("flag picture not listed");
    rounded_rect(cr, f.x - 2, f.y - 2, flag->width + 4, flag->height + 4, 3, kFlagRecess);

    const Plate p = plate(m, gauge);
    centre_ring(cr, p.centre);
    for (const Dot& d : p.dots) fill_circle(cr, d.centre, d.radius, ink::white);
}

void draw_vor1_mask(Canvas& canvas, const Module& m) { draw_mask(canvas, m, "Vor1"); }
void draw_vor2_mask(Canvas& canvas, const Module& m) { draw_mask(canvas, m, "Vor2"); }

// ------------------------------------------------------------- needle

// A white bar, kNeedleRow down its bitmap (the plate's scale is laid out
// from it). It ends short of the bitmap: above the flag window at rest,
// and inside the plate, clear of the card's figures, at full scale.
constexpr double kNeedleReach = 114;  // from the pivot

void draw_needle(Canvas& canvas, const Module& m) {
    cairo_t* cr = canvas.cr();
    const frame::NeedleElement& course = m.needle("Vor1", 257, 0);
    const double end = kNeedleReach + course.base.offset.x;  // the pivot lies left of the bitmap
    rectangle(cr, 0, kNeedleRow - kNeedleHalfWidth, end, 2 * kNeedleHalfWidth, ink::white);
}

// --------------------------------------------------------------- flags

// The flags lie clear of the scale, so that it reads with a flag in view
// and no flag is cut: TO, FROM and NAV below the glideslope dots, and the
// GS flag a red tab above the course dots it stands over. Vor2 shows the
// same pictures.
constexpr Rgb kFlagRed{204, 34, 30};
constexpr Rgb kFlagDark{30, 30, 33};
// Clear space kept between a flag and a dot.
constexpr double kFlagClearance = 1.5;

void letter(cairo_t* cr, const char* s, Vec at, Rgb colour) {
    set_font(cr, Face::sans_bold, 10);
    text(cr, s, at, colour);
}

// TO: the upper half white; FROM: the lower half.
void draw_to_from(Canvas& canvas, bool to) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    rectangle(cr, 0, 0, w, h, kFlagDark);
    const double top = to ? 0 : h / 2;
    rectangle(cr, 0, top, w, h / 2, ink::white);
    letter(cr, to ? "TO" : "FR", {w / 2, top + h / 4 + (to ? 0 : 1)}, kFlagDark);
}

// A red warning flag with diagonal stripes over `height` rows from the top.
void red_flag(Canvas& canvas, const char* letters, double height, double size) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width();
    rectangle(cr, 0, 0, w, height, kFlagRed);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, height);
    cairo_clip(cr);
    for (double x = -height; x < w; x += 9) line(cr, {x, height}, {x + height, 0}, 2.5, Rgb{168, 24, 22});
    cairo_restore(cr);
    set_font(cr, Face::condensed_bold, size);
    text(cr, letters, {w / 2, height / 2}, ink::white);
}

// The rows of the GS picture above the highest course dot it lies over.
double gs_flag_height(const Module& m) {
    const frame::Element* gs = nullptr;
    int icons = 0;
    for (const frame::Element* e : m.elements("Vor1"))
        if (e->kind == frame::kIcon && icons++ == 1) gs = e;
    const BitmapSpec* spec = nullptr;
    for (const BitmapSpec& b : m.bitmaps())
        if (gs != nullptr && b.id == gs->bitmap + 1) spec = &b;
    if (spec == nullptr) throw std::runtime_error("Vor1 has no GS flag picture");
    double height = spec->height;
    for (const Dot& d : plate(m, "Vor1").dots) {
        const double x = d.centre.x - gs->position.x, y = d.centre.y - gs->position.y;
        if (x + d.radius > 0 && x - d.radius < spec->width && y + d.radius > 0)
            height = std::min(height, y - d.radius - kFlagClearance);
    }
    return std::floor(height);
}

void draw_to(Canvas& canvas, const Module&) { draw_to_from(canvas, true); }
void draw_from(Canvas& canvas, const Module&) { draw_to_from(canvas, false); }
void draw_nav(Canvas& canvas, const Module&) { red_flag(canvas, "NAV", canvas.height(), 11); }
void draw_gs(Canvas& canvas, const Module& m) { red_flag(canvas, "GS", gs_flag_height(m), 9); }
// Out of view: nothing drawn.
void draw_nothing(Canvas&, const Module&) {}

const Register vor1_face{{kModule, 256, Role::image, draw_face}};
const Register vor1_needle{{kModule, 257, Role::image, draw_needle}};
const Register vor1_to{{kModule, 259, Role::image, draw_to}};
const Register vor1_from{{kModule, 260, Role::image, draw_from}};
const Register vor1_nav{{kModule, 261, Role::image, draw_nav}};
const Register vor1_gs_out{{kModule, 263, Role::image, draw_nothing}};
const Register vor1_gs{{kModule, 264, Role::image, draw_gs}};
const Register vor1_card{{kModule, 265, Role::image, draw_card}};
const Register vor1_mask{{kModule, 266, Role::mask, draw_vor1_mask}};

const Register vor2_face{{kModule, 352, Role::image, draw_face}};
const Register vor2_needle{{kModule, 354, Role::image, draw_needle}};
const Register vor2_to{{kModule, 356, Role::image, draw_to}};
const Register vor2_from{{kModule, 357, Role::image, draw_from}};
const Register vor2_nav{{kModule, 358, Role::image, draw_nav}};
const Register vor2_card{{kModule, 360, Role::image, draw_card}};
const Register vor2_mask{{kModule, 361, Role::mask, draw_vor2_mask}};

}  // namespace

}  // namespace artwork
