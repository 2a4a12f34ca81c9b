// rpm.cpp - Kestrum's tachometer: a black dial in hundreds of revolutions
// per minute with its green range and red line, the hour meter's window
// below the centre, the white needle, and the hour meter's drums: strips of
// the digits 0 to 9, each standing where the drum's value for that digit
// brings it to the middle of its window, and the windows they show through.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "draw.h"
#include "registry.h"

namespace artwork {

namespace {

constexpr const char* kGauge = "Rpm";
constexpr int kDial = 288;
constexpr int kNeedle = 289;
constexpr int kHourStrip = 354;
constexpr int kHourWindow = 355;
constexpr int kTenthStrip = 357;
constexpr int kTenthWindow = 358;

// Normal operating range and red line, revolutions per minute.
constexpr double kGreenLow = 2100, kGreenHigh = 2700;
constexpr double kRedLine = 2700;

// How far the dial's figures keep from the hour meter, across and along.
constexpr double kMeterClearX = 40, kMeterClearY = 10;

// What one digit of a drum is worth in the drum's value: the whole-hour
// drums count hours, the tenths drum hundredths of the hour.
constexpr double kHourDrumStep = 1;
constexpr double kTenthDrumStep = 10;

const frame::NeedleElement& rpm_needle(const Module& m) { return m.needle(kGauge, kNeedle); }

const BitmapSpec& spec_of(const Module& m, int id) {
    for (const BitmapSpec& b : m.bitmaps())
        if (b.id == id) return b;
    throw std::runtime_error("bitmap " + std::to_string(id) + " is not listed");
}

double pointer_reach(const Module& m) {
    return spec_of(m, kNeedle).width - pixel_centre(rpm_needle(m).base.offset).x - 0.4;
}

// The drums of the hour meter as the module places them.
struct Drums {
    double left, top, right, bottom;
};

Drums drums_of(const Module& m) {
    Drums d{1e9, 1e9, -1e9, -1e9};
    for (const frame::Element* e : m.elements(kGauge)) {
        if (e->kind != frame::kMovingImage) continue;
        const BitmapSpec& window = spec_of(m, e->bitmap + 1);
        d.left = std::min(d.left, double(e->position.x));
        d.top = std::min(d.top, double(e->position.y));
        d.right = std::max(d.right, double(e->position.x + window.width));
        d.bottom = std::max(d.bottom, double(e->position.y + window.height));
    }
    if (d.left > d.right) throw std::runtime_error("Rpm has no drums");
    return d;
}

const frame::StringElement& readout_of(const Module& m) {
    for (const frame::Element* e : m.elements(kGauge))
        if (e->kind == frame::kString) return *reinterpret_cast<const frame::StringElement*>(e);
    throw std::runtime_error("Rpm has no readout");
}

bool clear_of(const Box (&boxes)[2], const Box& b) {
    for (const Box& k : boxes)
        if (k.overlaps(b)) return false;
    return true;
}

void draw_dial(Canvas& canvas, const Module& m) {
    cairo_t* cr = canvas.cr();
    const Scale scale(rpm_needle(m));
    const Vec c = scale.pivot();
    const double radius = std::min({c.x, c.y, canvas.width() - c.x, canvas.height() - c.y});
    const double face = dial(cr, c, radius, 13, ink::face);
    const double reach = pointer_reach(m);
    const double outer = face - 7;

    // The green range along the outer end of the marks, stopping short of
    // the red line across them.
    const double red_width = 4.6;
    const double gap = degrees((red_width / 2 + 1.5) / (outer - 4));
    arc_band(cr, c, outer - 8, outer, scale.angle(kGreenLow), scale.angle(kGreenHigh) - gap, ink::green);

    // Marks every 100 rpm, long every 500, over the needle's whole travel;
    // the needle's point reaches into them.
    const double low = scale.first_value(), high = scale.last_value();
    ticks(cr, scale, low, high, 100, {reach - 4, outer, 2, ink::white});
    ticks(cr, scale, low, high, 500, {reach - 12, outer, 4.2, ink::white});
    tick(cr, c, scale.angle(kRedLine), reach - 12, outer + 2, red_width, ink::red);

    // Figures in hundreds, inside the marks, clear of the readout box (at
    // the top) and of the hour meter (at the bottom).
    const Drums d = drums_of(m);
    const frame::StringElement& readout = readout_of(m);
    const Box keep_out[] = {
        {readout.base.position.x - 2.0, readout.base.position.y - 2.0,
         readout.base.position.x + readout.box_width + 2.0, readout.base.position.y + readout.box_height + 2.0},
        // Beside the hour meter no figure shares its rows, where it would
        // read as one more drum ("0 1 2 3 4 5").
        {d.left - kMeterClearX, d.top - kMeterClearY, d.right + kMeterClearX, d.bottom + kMeterClearY}};
    set_font(cr, Face::condensed_bold, 21);
    for (double v = low; v <= high; v += 500) {
        const std::string s = std::to_string(int(v) / 100);
        const double a = scale.angle(v);
        // Under the box a figure moves in toward the pivot; beside the hour
        // meter it moves past its mark's end, below the scale, away from
        // the window's rows.
        double r = reach - 27, at = a;
        const Vec p = polar(c, r, a);
        const bool lower = p.y > c.y;
        if (lower && !clear_of(keep_out, figure_box(cr, s, c, r, at))) {
            r = reach - 6;
            for (int i = 0; i < 30 && !clear_of(keep_out, figure_box(cr, s, c, r, at)); ++i)
                at += p.x > c.x ? 1 : -1;
        }
        for (int i = 0; i < 40 && !lower && !clear_of(keep_out, figure_box(cr, s, c, r, at)); ++i) r -= 1;
        figure(cr, s, c, r, at, ink::white);
    }

    set_font(cr, Face::sans_bold, 12);
    text(cr, "RPM", {c.x, c.y - 34}, ink::white);
    set_font(cr, Face::sans_bold, 9.5);
    text(cr, "X100", {c.x, c.y - 21}, ink::white);

    // The hour meter: a recessed window behind the drums, which stand in it
    // side by side, the gaps between them showing the recess.
    rounded_rect(cr, d.left - 4, d.top - 4, d.right - d.left + 8, d.bottom - d.top + 8, 3.5, Rgb{74, 74, 78});
    rounded_rect(cr, d.left - 2.5, d.top - 2.5, d.right - d.left + 5, d.bottom - d.top + 5, 2.5, Rgb{26, 26, 28});
    // The decimal point between the whole hours and the tenths drum.
    const double point_x = d.right - 16 - 1.5;
    fill_circle(cr, {point_x, d.bottom - 2}, 1.4, ink::white);
    set_font(cr, Face::sans_bold, 9);
    text(cr, "HOURS", {c.x, d.bottom + 14}, ink::white);
    set_font(cr, Face::sans, 7);
    text(cr, "1/10", {d.right - 8, d.bottom + 14}, ink::grey);
}

void draw_needle(Canvas& canvas, const Module& m) {
    cairo_t* cr = canvas.cr();
    const Vec pivot = pixel_centre(rpm_needle(m).base.offset);
    canvas.set_edge(kNeedleEdge);
    pointer(cr, {.pivot = pivot, .length = pointer_reach(m), .width = 5, .tip_width = 5, .tip_length = 14});
    const double hub_radius = std::min(pivot.y, canvas.height() - pivot.y) - 0.5;
    hub(cr, pivot, hub_radius, ink::dark, ink::grey);
}

// One digit with its inked box centred exactly on the point: drawn as an
// unhinted outline so that the fractional pitch is kept, not rounded to
// whole pixels.
void exact_digit(cairo_t* cr, int digit, Vec at, Rgb colour) {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
    const std::string s = std::to_string(digit);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_new_path(cr);
    cairo_move_to(cr, at.x - e.x_bearing - e.width / 2, at.y - e.y_bearing - e.height / 2);
    cairo_text_path(cr, s.c_str());
    set_colour(cr, colour);
    cairo_fill(cr);
}

// Where a strip's digits stand: the host shows the strip's top in the
// window at the drum's minimum and its bottom at its maximum, linearly
// between, so digit k, at the value k * step, stands at
// window / 2 + k * pitch on the strip.
struct DigitPlaces {
    double first, pitch;
    double at(double k) const { return first + k * pitch; }
};

DigitPlaces digit_places(const Module& m, int strip, double step) {
    for (const frame::Element* e : m.elements(kGauge)) {
        if (e->kind != frame::kMovingImage || e->bitmap != strip) continue;
        const auto& y = reinterpret_cast<const frame::MovingImageElement*>(e)->y;
        const double window = spec_of(m, strip + 1).height;
        const double travel = spec_of(m, strip).height - window;
        return {window / 2, travel * step / (y.maximum - y.minimum)};
    }
    throw std::runtime_error("Rpm has no drum on strip " + std::to_string(strip));
}

// Digits from 0 to last (the last taken modulo 10) on a solid drum.
void draw_strip(Canvas& canvas, DigitPlaces places, int last, Rgb drum, Rgb digits) {
    cairo_t* cr = canvas.cr();
    rectangle(cr, 0, 0, canvas.width(), canvas.height(), drum);
    cairo_set_font_face(cr, font_face(Face::condensed_bold));
    cairo_set_font_size(cr, 17);
    for (int k = 0; k <= last; ++k) exact_digit(cr, k % 10, {canvas.width() / 2.0, places.at(k)}, digits);
}

void draw_hour_strip(Canvas& canvas, const Module& m) {
    draw_strip(canvas, digit_places(m, kHourStrip, kHourDrumStep), 9, Rgb{22, 22, 24}, ink::white);
}

// The tenths drum rolls all through the hour, so its window often shows two
// half digits: a grey rule between the cells keeps the bottom of one and
// the top of the next from reading as a third figure (4 over 5 as an H).
// Below the 9 the drum carries the 0 it rolls on to in the hour's last
// tenth.
void draw_tenth_strip(Canvas& canvas, const Module& m) {
    const DigitPlaces places = digit_places(m, kTenthStrip, kTenthDrumStep);
    draw_strip(canvas, places, 10, Rgb{236, 236, 230}, Rgb{14, 14, 16});
    for (int k = 0; k <= 9; ++k)
        rectangle(canvas.cr(), 0, places.at(k + 0.5) - 1, canvas.width(), 2, Rgb{150, 150, 146});
}

// The drum shows through the whole window but its top and bottom rows,
// where the drum turns away into shadow.
void draw_window(Canvas& canvas, const Module&) {
    cairo_t* cr = canvas.cr();
    rectangle(cr, 0, 0, canvas.width(), canvas.height(), Rgb{10, 10, 11});
    window_rect(cr, 0, 1, canvas.width(), canvas.height() - 2);
}

const Register dial_artwork{{"kestrum", kDial, Role::image, draw_dial}};
const Register needle_artwork{{"kestrum", kNeedle, Role::image, draw_needle}};
const Register hour_strip{{"kestrum", kHourStrip, Role::image, draw_hour_strip}};
const Register hour_window{{"kestrum", kHourWindow, Role::mask, draw_window}};
const Register tenth_strip{{"kestrum", kTenthStrip, Role::image, draw_tenth_strip}};
const Register tenth_window{{"kestrum", kTenthWindow, Role::mask, draw_window}};

}  // namespace

}  // namespace artwork
