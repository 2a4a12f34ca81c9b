// check_command.cpp - `panelhost check PANEL.cfg`: loads a panel as render
// and run do, prints its diagnostics (stderr), every window and gauge with
// its place, and a summary of what was placed and what is missing, grouped
// by module file (stdout). It needs no renderer, so the win32 build checks
// a panel against the real .gau files.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "options.h"
#include "panel_command.h"

namespace app {

namespace {

namespace hp = host::panel;

std::string window_name(const hp::WindowConfig& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, c.virtual_cockpit ? "VCockpit%02d" : "Window%02d", c.number);
    return buf;
}

// A place or size as printed: never "-0".
double shown_number(double v) { return v + 0.0; }

void print_summary(const hp::Panel& p) {
    std::size_t placed = 0, missing = 0, windows = 0, cockpits = 0, not_created = 0, not_loaded = 0, refused = 0;
    // (module file, kind) -> lines, in the order first met.
    std::vector<std::pair<std::pair<std::string, hp::MissingKind>, std::vector<int>>> groups;
    for (const hp::Window& w : p.windows()) {
        (w.config->virtual_cockpit ? cockpits : windows) += 1;
        placed += w.gauges.size();
        missing += w.missing.size();
        for (const hp::MissingGauge& m : w.missing) {
            std::string file = hp::shown(m.module);
            std::pair<std::string, hp::MissingKind> key{file, m.kind};
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
            if (it == groups.end()) it = groups.insert(groups.end(), {key, {}});
            it->second.push_back(m.line->line);
        }
    }
    for (const hp::WindowConfig& c : p.config().windows) {
        not_created += !c.created;
        refused += c.refused_gauge_lines.size();
        for (const hp::GaugeLine& g : c.gauges) not_loaded += c.created && g.after_gap;
    }
    std::printf("summary: %zu windows, %zu virtual cockpits, %zu gauges placed, %zu missing", windows, cockpits, placed,
                missing);
    // What the simulator would not load at all, only when there is some.
    if (not_created) std::printf(", %zu window%s not created", not_created, not_created == 1 ? "" : "s");
    if (not_loaded) std::printf(", %zu gauge line%s after a gap not loaded", not_loaded, not_loaded == 1 ? "" : "s");
    if (refused) std::printf(", %zu gauge line%s refused", refused, refused == 1 ? "" : "s");
    std::printf("\n");
    for (auto& [key, lines] : groups) {
        std::sort(lines.begin(), lines.end());
        std::string list;
        for (int l : lines) list += (list.empty() ? "" : ", ") + std::to_string(l);
        bool one = lines.size() == 1;
        std::printf("  missing %s (%s): %zu gauge%s, line%s %s\n", key.first.c_str(), hp::describe(key.second), lines.size(),
                    one ? "" : "s", one ? "" : "s", list.c_str());
    }
}

// The gauge a line names: "Kestrum!Asi", or "Kestrum (its first gauge, Vsi)".
std::string gauge_name(const hp::GaugeLine& line, const host::Gauge* gauge) {
    std::string name = hp::shown(hp::written_name(line));
    if (!line.named && gauge != nullptr) name += " (its first gauge, " + hp::shown(gauge->header()->name) + ")";
    return name;
}

}  // namespace

int check_command(const std::vector<std::string>& args) {
    Options o = parse_options(args, Verb::kCheck);
    LoadedPanel lp = load_panel(o);
    const hp::Panel& p = *lp.panel;
    std::printf("screen %g x %g\n", p.display_width(), p.display_height());
    for (const hp::Window& w : p.windows()) {
        const hp::WindowConfig& c = *w.config;
        std::string ident;
        if (c.ident) ident = " ident " + (c.ident_name.empty() ? std::to_string(*c.ident) : c.ident_name);
        // A virtual cockpit has no title; its texture names it, and its
        // sheet is drawn on request only.
        const std::string& title = c.virtual_cockpit ? c.texture : c.title;
        const char* drawn_note = p.visible(w) ? "" : c.virtual_cockpit ? " not drawn (--virtual-cockpit draws it)" : " hidden";
        std::printf("%s \"%s\" %g x %g at (%g, %g)%s%s%s\n", window_name(c).c_str(), hp::shown(title).c_str(),
                    shown_number(w.width), shown_number(w.height), shown_number(w.x), shown_number(w.y),
                    w.main ? " main" : "", drawn_note, ident.c_str());
        // Placed and missing gauges together, in gauge order, then the
        // lines after a gap that the simulator never reads.
        auto g = w.gauges.begin();
        auto m = w.missing.begin();
        while (g != w.gauges.end() || m != w.missing.end()) {
            if (m == w.missing.end() || (g != w.gauges.end() && g->line->number < m->line->number)) {
                std::printf("  gauge%02d %s at (%g, %g) %g x %g%s\n", g->line->number, gauge_name(*g->line, g->gauge).c_str(),
                            shown_number(g->x), shown_number(g->y), shown_number(g->width), shown_number(g->height),
                            g->drawn() ? "" : " (draws nothing)");
                ++g;
            } else {
                std::printf("  gauge%02d %s at (%g, %g) %g x %g missing: %s\n", m->line->number,
                            gauge_name(*m->line, nullptr).c_str(), shown_number(m->x), shown_number(m->y),
                            shown_number(m->width), shown_number(m->height), hp::describe(m->kind));
                ++m;
            }
        }
        for (const hp::GaugeLine& line : c.gauges)
            if (line.after_gap)
                std::printf("  gauge%02d %s not loaded: after the gap in the gauge numbers\n", line.number,
                            gauge_name(line, nullptr).c_str());
    }
    for (const hp::WindowConfig& c : p.config().windows)
        if (!c.created)
            std::printf("%s \"%s\" not created: %s\n", window_name(c).c_str(), hp::shown(c.title).c_str(),
                        c.title.empty() ? "no line in [Window Titles]" : "after the gap in [Window Titles]");
    print_summary(p);
    return lp.errors ? 1 : 0;
}

}  // namespace app
