// placeholders.cpp - see placeholders.h.
#include "placeholders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace host {

namespace {

// An outline unlike anything on a panel: magenta, dashed, on a dark veil.
constexpr double kOutline[3] = {1.0, 0.25, 0.85};
constexpr double kVeilAlpha = 0.45;
constexpr double kLabelBoxAlpha = 0.85;
constexpr double kLinePx = 1.5;  // device pixels
constexpr double kLabelPx = 11.0;  // largest label, device pixels
constexpr double kSmallestLabelPx = 5.0;
constexpr const char* kFont = "DejaVu Sans Condensed";

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Device pixels per user unit, and the user length of `px` device pixels.
double device_unit(cairo_t* cr) {
    double unit = 1, zero = 0;
    cairo_user_to_device_distance(cr, &unit, &zero);
    return unit;
}

}  // namespace

void draw_missing_background(cairo_t* cr, const panel::Window& window) {
    if (window.missing_background.empty()) return;
    cairo_save(cr);
    double unit = device_unit(cr), px = kLinePx / unit;
    cairo_rectangle(cr, px / 2, px / 2, std::max(window.width - px, 0.0), std::max(window.height - px, 0.0));
    cairo_set_line_width(cr, px);
    cairo_set_source_rgb(cr, kOutline[0], kOutline[1], kOutline[2]);
    cairo_stroke(cr);
    char name[32];
    std::snprintf(name, sizeof name, window.config->virtual_cockpit ? "VCockpit%02d" : "Window%02d", window.config->number);
    std::string label = std::string(name) + " background " + panel::shown(window.missing_background) + " not shown";
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    double size = kLabelPx / unit;
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, label.c_str(), &ext);
    cairo_set_source_rgba(cr, 0, 0, 0, kVeilAlpha);
    cairo_rectangle(cr, 0, 0, ext.x_advance + 4 * px, size * 1.4);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, kOutline[0], kOutline[1], kOutline[2]);
    cairo_move_to(cr, 2 * px, size * 1.1);
    cairo_show_text(cr, label.c_str());
    cairo_restore(cr);
}

void draw_missing_gauges(cairo_t* cr, const panel::Window& window) {
    if (window.missing.empty()) return;
    cairo_save(cr);
    double px = kLinePx, unused = 0;
    cairo_device_to_user_distance(cr, &px, &unused);
    double device_unit = 1, zero = 0;
    cairo_user_to_device_distance(cr, &device_unit, &zero);
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    for (const panel::MissingGauge& m : window.missing) {
        cairo_save(cr);
        cairo_rectangle(cr, m.x, m.y, m.width, m.height);
        // A see-through window (a head-up display) stays see-through: no veil.
        cairo_set_source_rgba(cr, 0, 0, 0, window.see_through() ? 0 : kVeilAlpha);
        cairo_fill_preserve(cr);
        double dash[] = {4 * px, 3 * px};
        cairo_set_dash(cr, dash, m.sized ? 0 : 2, 0);
        cairo_set_line_width(cr, px);
        cairo_set_source_rgb(cr, kOutline[0], kOutline[1], kOutline[2]);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);

        // Two lines: what the line names, and the size it gives.
        char id[16];
        std::snprintf(id, sizeof id, "gauge%02d ", m.line->number);
        std::string lines[2] = {
            id + panel::shown(panel::written_name(*m.line)),
            m.sized ? number(*m.line->width) + " x " + number(m.line->height.value_or(*m.line->width))
            : m.line->zero_size() ? std::string("size 0: draws nothing")
                                  : std::string("no size given"),
        };
        cairo_rectangle(cr, m.x, m.y, m.width, m.height);
        cairo_clip(cr);
        double size = kLabelPx / device_unit;
        cairo_set_font_size(cr, size);
        double widest = 0;
        for (const std::string& l : lines) {
            cairo_text_extents_t ext;
            cairo_text_extents(cr, l.c_str(), &ext);
            widest = std::max(widest, ext.x_advance);
        }
        // Shrunk to the outline's width, but never below legibility: a
        // narrow outline shows the start of its label.
        double room = m.width - 4 * px, full_size = size;
        if (widest > room && widest > 0) size = std::max(size * room / widest, kSmallestLabelPx / device_unit);
        cairo_set_font_size(cr, size);
        // The label on a box of its own, so that it reads on its own even
        // where another window's outline and label lie under it.
        double label_width = widest * size / full_size;
        cairo_set_source_rgba(cr, 0, 0, 0, kLabelBoxAlpha);
        cairo_rectangle(cr, m.x + px, m.y + px, label_width + 2 * px, size * 2.4 + 2 * px);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, kOutline[0], kOutline[1], kOutline[2]);
        for (int i = 0; i < 2; ++i) {
            cairo_move_to(cr, m.x + 2 * px, m.y + 2 * px + size * (i + 1) * 1.1);
            cairo_show_text(cr, lines[i].c_str());
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

}  // namespace host
