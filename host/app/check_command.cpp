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

void print_summary(const hp::Panel& p) {
    std::size_t placed = 0, missing = 0, windows = 0, cockpits = 0;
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
    std::printf("summary: %zu windows, %zu virtual cockpits, %zu gauges placed, %zu missing\n", windows, cockpits, placed,
                missing);
    for (const auto& [key, lines] : groups) {
        std::string list;
        for (int l : lines) list += (list.empty() ? "" : ", ") + std::to_string(l);
        bool one = lines.size() == 1;
        std::printf("  missing %s (%s): %zu gauge%s, line%s %s\n", key.first.c_str(), hp::describe(key.second), lines.size(),
                    one ? "" : "s", one ? "" : "s", list.c_str());
    }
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
        // A virtual cockpit has no title; its texture names it.
        const std::string& title = c.virtual_cockpit ? c.texture : c.title;
        std::printf("%s \"%s\" %g x %g at (%g, %g)%s%s%s\n", window_name(c).c_str(), hp::shown(title).c_str(), w.width,
                    w.height, w.x, w.y, w.main ? " main" : "", p.visible(w) ? "" : " hidden", ident.c_str());
        // Placed and missing gauges together, in gauge order.
        auto g = w.gauges.begin();
        auto m = w.missing.begin();
        while (g != w.gauges.end() || m != w.missing.end()) {
            if (m == w.missing.end() || (g != w.gauges.end() && g->line->number < m->line->number)) {
                std::printf("  gauge%02d %s at (%g, %g) %g x %g\n", g->line->number,
                            hp::shown(g->line->file + "!" + g->line->gauge).c_str(), g->x, g->y, g->width, g->height);
                ++g;
            } else {
                std::printf("  gauge%02d %s at (%g, %g) %g x %g missing: %s\n", m->line->number,
                            hp::shown(m->line->file + "!" + m->line->gauge).c_str(), m->x, m->y, m->width, m->height,
                            hp::describe(m->kind));
                ++m;
            }
        }
    }
    print_summary(p);
    return lp.errors ? 1 : 0;
}

}  // namespace app
