// sheets.cpp - contact sheets for reviewing the artwork: every gauge drawn
// by panelhost's own renderer in the states that show what it is made of
// (needles at the ends and the middle of their scales, readouts on, flags
// in view, knobs and drums in between), each at panel size, at 1x and at
// 2x, one PNG per gauge.
//
//   sheets [--module-dir DIR] [--resources DIR] [--out DIR]
//
// The states are panelhost's gauge steps (--set, --set-int, --click,
// --fail ...), so a state here can be reproduced with `panelhost render
// --module ... --gauge ...`.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gauge_states.h"
#include "host.h"
#include "render.h"
#include "steps.h"

namespace fs = std::filesystem;

namespace {

using tools::Sheet;
using tools::State;
using tools::kSheets;

// The scale a gauge has on the default panel drawn 1280 pixels wide, about.
constexpr double kPanelScale = 0.45;
constexpr double kScales[] = {kPanelScale, 1.0, 2.0};
constexpr int kGap = 16;
constexpr int kLabel = 22;

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

void label(cairo_t* cr, double x, double y, const std::string& s) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.88);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

void draw_sheet(const Sheet& sheet, const fs::path& module_dir, const std::string& resources,
                const fs::path& out) {
    const std::string module_path = (module_dir / (std::string(sheet.module) + ".so")).string();
    // The gauge's size, from a first placing.
    int gw = 0, gh = 0;
    {
        host::Host h;
        host::Gauge& g = h.place(h.load(module_path, resources), sheet.gauge);
        gw = g.width();
        gh = g.height();
    }
    double row_width = kGap;
    for (double s : kScales) row_width += std::ceil(gw * s) + kGap;
    const double row_height = kLabel + std::ceil(gh * 2.0) + kGap;
    const int width = static_cast<int>(row_width);
    const int height = static_cast<int>(kLabel + row_height * double(sheet.states.size()));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.19, 0.20, 0.21);
    cairo_paint(cr);
    label(cr, kGap, 16, std::string(sheet.module) + "!" + sheet.gauge + "  (panel size, 1x, 2x)");

    double y = kLabel;
    for (const State& state : sheet.states) {
        // A module of its own per state: the readout bytes start at 0.
        host::Host h;
        host::Gauge& g = h.place(h.load(module_path, resources), sheet.gauge);
        std::vector<std::string> args = {"--module", module_path, "--gauge", sheet.gauge};
        for (std::string& w : words(state.steps)) args.push_back(std::move(w));
        host::GaugeCommand cmd = host::parse_gauge_command(args, false);
        host::run_steps(h, g, cmd.steps);
        label(cr, kGap, y + 16, std::string(state.name) + "    [" + state.steps + "]");
        double x = kGap;
        for (double s : kScales) {
            host::draw_gauge(cr, g, x, y + kLabel, s);
            x += std::ceil(gw * s) + kGap;
        }
        y += row_height;
    }
    cairo_destroy(cr);
    fs::create_directories(out);
    const fs::path file = out / (std::string(sheet.gauge) + ".png");
    if (cairo_surface_write_to_png(surface, file.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string());
    cairo_surface_destroy(surface);
    std::printf("wrote %s\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        fs::path module_dir = "build/native/gauges", out = "out/sheets";
        std::string resources;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            if (a == "--module-dir")
                module_dir = argv[++i];
            else if (a == "--resources")
                resources = argv[++i];
            else if (a == "--out")
                out = argv[++i];
            else
                throw std::runtime_error("unknown option " + a +
                                         "; usage: sheets [--module-dir DIR] [--resources DIR] [--out DIR]");
        }
        for (const Sheet& s : kSheets) draw_sheet(s, module_dir, resources, out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sheets: %s\n", e.what());
        return 1;
    }
}
