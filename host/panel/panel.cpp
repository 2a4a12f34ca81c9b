// panel.cpp - see panel.h.
#include "panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "action_words.h"
#include "background.h"
#include "policy.h"

namespace host::panel {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string section_name(const WindowConfig& c) {
    char name[32];
    std::snprintf(name, sizeof name, c.virtual_cockpit ? "[VCockpit%02d]" : "[Window%02d]", c.number);
    return name;
}

std::string two_digits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string gauge_names(const Module& module) {
    std::string names;
    for (const frame::GaugeHeader* h : module.gauges()) names += (names.empty() ? "" : ", ") + std::string(h->name ? h->name : "");
    return names;
}

// "lines 4, 9 and 12" for the lines after the first; at most a few named.
std::string other_lines(const std::vector<int>& lines) {
    if (lines.size() < 2) return "";
    constexpr std::size_t kNamed = 12;
    std::string out = lines.size() == 2 ? " (also line " : " (also lines ";
    for (std::size_t i = 1; i < lines.size() && i <= kNamed; ++i) out += (i > 1 ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > kNamed + 1) out += " and " + std::to_string(lines.size() - kNamed - 1) + " more";
    return out + ")";
}

// Two folders are one when they are the same folder on disk.
bool same_folder(const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

}  // namespace

std::string written_name(const GaugeLine& line) { return line.named ? line.file + "!" + line.gauge : line.file; }

const char* describe(MissingKind kind) {
    switch (kind) {
    case MissingKind::kModuleNotFound:
        return "module file not found";
    case MissingKind::kOtherBuild:
        return "module built for the other platform";
    case MissingKind::kGaugeNotInModule:
        return "gauge not in module";
    case MissingKind::kXmlGauge:
        return "XML gauge";
    case MissingKind::kCabinet:
        return "cabinet";
    case MissingKind::kCannotLoad:
        return "module does not load";
    case MissingKind::kOutside:
        return "path outside the gauge folders";
    }
    return "";
}

// One module path as written (in any letter case), looked up once.
struct Panel::Lookup {
    ModuleLookup found;
    Module* module = nullptr;
    std::string error;  // why the module did not load
    std::vector<int> lines;  // every gauge line naming it
    std::map<std::string, std::vector<int>> absent;  // gauge the module lacks -> lines
    std::string written;  // as on its first line
};

Panel::~Panel() = default;

Panel::Panel(Host& host, PanelConfig config, const PanelOptions& options) : Panel(host, std::move(config), options, nullptr) {}

namespace {

// The parts of a configuration that make gauge instances and set the
// host's windows: the windows by number, kind, ident and visible=, and
// their gauge lines by module, gauge and what is handed to it.
bool same_instances(const PanelConfig& a, const PanelConfig& b) {
    if (a.path != b.path || a.windows.size() != b.windows.size()) return false;
    for (std::size_t i = 0; i < a.windows.size(); ++i) {
        const WindowConfig &x = a.windows[i], &y = b.windows[i];
        if (x.virtual_cockpit != y.virtual_cockpit || x.number != y.number || x.created != y.created ||
            x.ident != y.ident || x.visible != y.visible || x.gauges.size() != y.gauges.size())
            return false;
        for (std::size_t g = 0; g < x.gauges.size(); ++g) {
            const GaugeLine &p = x.gauges[g], &q = y.gauges[g];
            if (p.number != q.number || p.file != q.file || p.gauge != q.gauge || p.named != q.named ||
                p.after_gap != q.after_gap || p.parameter != q.parameter)
                return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Panel> Panel::relayout(const Panel& old, PanelConfig config) {
    if (!same_instances(old.config_, config)) return nullptr;
    try {
        return std::unique_ptr<Panel>(new Panel(old.host_, std::move(config), old.options_, &old));
    } catch (const Reuse&) {
        return nullptr;
    }
}

Panel::Panel(Host& host, PanelConfig config, const PanelOptions& options, const Panel* old)
    : host_(host), config_(std::move(config)), options_(options) {
    if (old != nullptr) {
        // Each gauge line's instance in the old panel, by the line's window
        // and place among the window's lines.
        relaid_ = true;
        reused_.resize(config_.windows.size());
        for (std::size_t i = 0; i < config_.windows.size(); ++i) reused_[i].resize(config_.windows[i].gauges.size());
        for (const Window& w : old->windows_) {
            auto window = static_cast<std::size_t>(w.config - old->config_.windows.data());
            for (const PlacedGauge& g : w.gauges)
                reused_[window][static_cast<std::size_t>(g.line - w.config->gauges.data())] = g.gauge;
        }
    }
    fs::path panel_dir = fs::path(config_.path).parent_path();
    // Each folder once, in order: a --modules naming the build's own
    // folder is not searched (or named) twice.
    auto add_folder = [&](const std::string& d) {
        if (std::none_of(folders_.begin(), folders_.end(), [&](const std::string& f) { return same_folder(f, d); }))
            folders_.push_back(d);
    };
    add_folder(panel_dir.empty() ? "." : panel_dir.string());
    for (const std::string& d : options_.module_dirs) add_folder(d);
    SimulatorTree tree = simulator_tree(config_.path);
    if (!tree.gauges.empty()) add_folder(tree.gauges);
    if (!options_.module_dir.empty()) add_folder(options_.module_dir);

    // Windows the simulator does not create (no title line, or after a gap
    // in the titles) are not placed.
    std::vector<const WindowConfig*> flat, cockpits;
    for (const WindowConfig& w : config_.windows)
        if (w.created) (w.virtual_cockpit ? cockpits : flat).push_back(&w);
    if (flat.empty() && cockpits.empty()) return;
    const WindowConfig* first = flat.empty() ? nullptr : flat.front();

    // The main panel: ident=MAIN_PANEL, else the first visible window.
    const WindowConfig* main = nullptr;
    for (const WindowConfig* w : flat)
        if (w->ident && *w->ident == kMainPanelIdent) main = main ? main : w;
    for (const WindowConfig* w : flat)
        if (w->visible && main == nullptr) main = w;
    if (main == nullptr && !flat.empty()) main = flat.front();
    std::stable_sort(flat.begin(), flat.end(), [&](const WindowConfig* a, const WindowConfig* b) {
        if ((a == main) != (b == main)) return a == main;
        return a->zorder < b->zorder;
    });

    // The screen: as chosen, else the main panel's own size (its width
    // also decides between file= and file_1024=).
    std::vector<Window> placed;
    double main_w = 0, main_h = 0;
    if (main != nullptr) {
        Window m;
        m.config = main;
        m.main = true;
        double guess = options_.screen_width > 0 ? options_.screen_width : main->has_size ? main->width : 0;
        load_background(m, guess);
        size_window(m, main_w, main_h);
        placed.push_back(std::move(m));
    }
    bool by_fractions = main != nullptr && main->window_size;
    display_width_ = options_.screen_width > 0 ? options_.screen_width : by_fractions ? kDefaultScreenWidth : main_w;
    display_height_ = options_.screen_height > 0 ? options_.screen_height : by_fractions ? kDefaultScreenHeight : main_h;
    for (std::size_t i = 1; i < flat.size(); ++i) {
        Window w;
        w.config = flat[i];
        load_background(w, display_width_);
        placed.push_back(std::move(w));
    }
    // Screen units per unit of size_mm: the first window of the file spans
    // the screen's width, and every other window is sized relative to it,
    // whatever window_size gives the main panel itself.
    double first_w = main_w;
    if (first != nullptr && first != main) {
        auto at = std::find_if(placed.begin(), placed.end(), [&](const Window& w) { return w.config == first; });
        double ignored = 0;
        size_window(*at, first_w, ignored, false);
    }
    double scale = first_w > 0 ? display_width_ / first_w : 1;
    for (Window& w : placed) {
        const WindowConfig& c = *w.config;
        double uw = 0, uh = 0;
        if (&w == &placed.front())
            uw = main_w, uh = main_h;
        else
            size_window(w, uw, uh);
        if (c.window_size) {
            w.width = c.window_size->x * display_width_;
            // One number: the height keeps the window's proportions.
            w.height = c.window_size->one_value ? w.width * uh / uw : c.window_size->y * display_height_;
        } else if (&w == &placed.front()) {
            w.width = display_width_;
            w.height = uh * display_width_ / uw;
        } else {
            w.width = uw * scale * c.size_ratio;
            w.height = uh * scale * c.size_ratio;
        }
        if (c.window_pos) {
            w.x = c.window_pos->x * display_width_;
            w.y = c.window_pos->y * display_height_;
        } else {
            int column = c.position % 3, row = c.position / 3;
            w.x = (display_width_ - w.width) * column / 2.0;
            w.y = (display_height_ - w.height) * row / 2.0;
        }
        w.units_x = w.width / uw;
        w.units_y = w.height / uh;
    }

    // Virtual-cockpit sheets below the screen, at their pixel size; they
    // are part of the drawing only on request.
    double across = 0;
    for (const WindowConfig* c : cockpits) {
        Window w;
        w.config = c;
        load_background(w, display_width_);
        double uw = 0, uh = 0;
        size_window(w, uw, uh);
        w.width = c->pixel_width > 0 ? c->pixel_width : uw;
        // pixel_size with one number: the height follows size_mm's proportions.
        w.height = c->pixel_height > 0 ? c->pixel_height : c->pixel_width > 0 ? w.width * uh / uw : uh;
        w.x = across;
        w.y = display_height_ + kCockpitGap;
        w.units_x = w.width / uw;
        w.units_y = w.height / uh;
        across += w.width + kCockpitGap;
        placed.push_back(std::move(w));
    }

    windows_ = std::move(placed);
    measure();
    for (const Window& w : windows_)
        if (!w.config->virtual_cockpit && w.config->ident) idents_.insert(*w.config->ident);
    for (Window& w : windows_) place_gauges(w);
    report_missing();
    report_zoom_windows();
    if (!relaid_)
        for (const Window& w : windows_)
            if (w.config->ident) host_.set_window(*w.config->ident, w.config->visible);
    reused_.clear();
    // An aliasing panel's own lines first, then this file's by line.
    std::stable_sort(config_.diagnostics.begin(), config_.diagnostics.end(), [&](const Diagnostic& a, const Diagnostic& b) {
        bool a_here = a.file == config_.path, b_here = b.file == config_.path;
        return a_here != b_here ? b_here : a_here && a.line < b.line;
    });
}

void Panel::load_background(Window& w, double screen_width) {
    const WindowConfig& c = *w.config;
    // file_1024= on a screen 1024 wide, or when it is the only bitmap.
    bool wide = !c.file_1024.empty() && (c.file.empty() || std::lround(screen_width) == 1024);
    const std::string& name = wide ? c.file_1024 : c.file;
    int line = wide ? c.file_1024_line : c.file_line;
    if (name.empty()) return;
    std::string folder = fs::path(config_.path).parent_path().string();
    bool linked_out = false;
    std::string path = find_in_folder(folder, name, &linked_out);
    auto diagnose = [&](std::string message) {
        config_.diagnostics.push_back({config_.path, line, std::move(message), false});
        w.missing_background = name;
    };
    if (path.empty()) {
        bool outside = linked_out || name.find("..") != std::string::npos || name[0] == '/' || name[0] == '\\' ||
                       (name.size() > 1 && name[1] == ':');
        diagnose("background " + shown(name) + (outside ? " lies outside " : " not found in ") +
                 (folder.empty() ? std::string(".") : folder) + ": put the bitmap in the panel's folder" +
                 (outside ? "; backgrounds are read from there only" : " or correct the name"));
        return;
    }
    Bitmap bmp;
    std::string error;
    if (!read_background(path, bmp, error)) {
        diagnose("background " + shown(name) + " " + error);
        return;
    }
    w.background = std::move(bmp);
}

// The window's size in its own units: size_mm (one number: the height from
// the background), else the background's, else pixel_size, else a default.
void Panel::size_window(Window& w, double& units_w, double& units_h, bool diagnose_it) {
    const WindowConfig& c = *w.config;
    // A stated default stands in: the window is drawn, so a warning.
    auto diagnose = [&](int line, std::string message) {
        if (diagnose_it) config_.diagnostics.push_back({config_.path, line, std::move(message), true});
    };
    bool had_file = !c.file.empty() || !c.file_1024.empty();
    if (c.has_size) {
        units_w = c.width;
        units_h = c.height;
        if (units_h <= 0) {
            if (w.background) {
                units_h = units_w * w.background->height / w.background->width;
            } else {
                units_h = units_w * kDefaultWindowHeight / kDefaultWindowWidth;
                if (!had_file)
                    diagnose(c.size_line, "size_mm= gives only a width and " + section_name(c) +
                                              " has no background for the height: it is drawn 4 by 3; "
                                              "write size_mm=WIDTH,HEIGHT");
            }
        }
    } else if (w.background) {
        units_w = w.background->width;
        units_h = w.background->height;
    } else if (c.pixel_width > 0) {
        units_w = c.pixel_width;
        units_h = c.pixel_height;
    } else {
        units_w = kDefaultWindowWidth;
        units_h = kDefaultWindowHeight;
        if (!had_file)
            diagnose(c.line, section_name(c) + " has neither size_mm= nor a background bitmap: its units are taken as "
                                               "1024 by 768; add size_mm=WIDTH,HEIGHT");
    }
}

Panel::Lookup& Panel::lookup(const GaugeLine& line) {
    // One module path in another letter case or with the other slashes is
    // the same file, as on the simulator's file system.
    std::string key = lower(line.file);
    std::replace(key.begin(), key.end(), '\\', '/');
    if (auto it = lookup_index_.find(key); it != lookup_index_.end()) return *lookups_[it->second];
    lookup_index_[key] = lookups_.size();
    auto l = std::make_unique<Lookup>();
    l->written = line.file;
    l->found = find_module(folders_, line.file);
    if (l->found.kind == ModuleKind::kModule) {
        try {
            l->module = &host_.load(l->found.path, options_.resources);
        } catch (const HostError& e) {
            l->error = e.what();
        }
    }
    lookups_.push_back(std::move(l));
    return *lookups_.back();
}

void Panel::place_gauges(Window& w) {
    for (const GaugeLine& line : w.config->gauges) {
        if (line.after_gap) continue;  // the simulator stopped reading before it
        // Outlines count as gauges: a panel of many lines is bounded alike.
        if (gauge_count_ >= static_cast<std::size_t>(kMaxGaugesPerPanel)) {
            if (!bound_named_)
                config_.diagnostics.push_back({config_.path, line.line,
                                               "gauge " + shown(written_name(line)) + ": the panel has " +
                                                   std::to_string(kMaxGaugesPerPanel) +
                                                   " gauges already, as many as panelhost places; this and the later ones are left out",
                                               false});
            bound_named_ = true;
            return;
        }
        ++gauge_count_;
        Lookup& l = lookup(line);
        l.lines.push_back(line.line);
        std::optional<MissingKind> kind;
        switch (l.found.kind) {
        case ModuleKind::kModule:
            if (l.module == nullptr) kind = MissingKind::kCannotLoad;
            break;
        case ModuleKind::kNotFound:
            kind = MissingKind::kModuleNotFound;
            break;
        case ModuleKind::kOtherBuild:
            kind = MissingKind::kOtherBuild;
            break;
        case ModuleKind::kXmlGauge:
            kind = MissingKind::kXmlGauge;
            break;
        case ModuleKind::kCabinet:
            kind = MissingKind::kCabinet;
            break;
        case ModuleKind::kOutside:
            kind = MissingKind::kOutside;
            break;
        }
        Gauge* gauge = nullptr;
        // Gauge names in any letter case, as the simulator matches them; a
        // line without '!' takes the file's first gauge.
        std::string name = line.gauge;
        if (!kind && !line.named) {
            if (l.module->gauges().empty() || l.module->gauges().front()->name == nullptr)
                kind = MissingKind::kGaugeNotInModule;
            else
                name = l.module->gauges().front()->name;
            if (!kind && l.module->gauges().size() > 1)
                config_.diagnostics.push_back(
                    {config_.path, line.line,
                     "gauge" + two_digits(line.number) + "=" + shown(line.file) + " names no gauge, and " +
                         shown(l.found.name) + " holds " + std::to_string(l.module->gauges().size()) + " (" +
                         gauge_names(*l.module) + "): panelhost places the first, " + shown(name) +
                         "; write " + shown(line.file) + "!NAME to choose",
                     true});
        }
        if (!kind && l.module->find(name) == nullptr) kind = MissingKind::kGaugeNotInModule;
        if (relaid_) {
            // Placed anew: the old panel's instance of the line, which must
            // have loaded as it loads now.
            Gauge* was = reused_[static_cast<std::size_t>(w.config - config_.windows.data())]
                                [static_cast<std::size_t>(&line - w.config->gauges.data())];
            if ((was != nullptr) == kind.has_value()) throw Reuse{};
            gauge = was;
        } else if (!kind) {
            try {
                gauge = &host_.place(*l.module, name);
            } catch (const HostError& e) {
                kind = MissingKind::kCannotLoad;
                config_.diagnostics.push_back({config_.path, line.line,
                                               "gauge " + shown(written_name(line)) + ": " + e.what(), false});
            }
        }
        if (kind) {
            if (*kind == MissingKind::kGaugeNotInModule) l.absent[line.gauge].push_back(line.line);
            MissingGauge m;
            m.line = &line;
            m.kind = *kind;
            // A module file by its file name; a folder, a cabinet or a path
            // outside as written.
            bool file = *kind == MissingKind::kModuleNotFound || *kind == MissingKind::kOtherBuild ||
                        *kind == MissingKind::kGaugeNotInModule || *kind == MissingKind::kCannotLoad;
            m.module = file ? l.found.name : l.written;
            // No size, or a size of 0: an outline of a stated size marks it.
            m.sized = line.width.has_value() && !line.zero_size();
            double uw = m.sized ? *line.width : kUnsizedGaugeUnits;
            double uh = m.sized ? line.height.value_or(uw) : kUnsizedGaugeUnits;
            m.x = line.x * w.units_x;
            m.y = line.y * w.units_y;
            m.width = uw * w.units_x;
            m.height = uh * w.units_y;
            w.missing.push_back(std::move(m));
            continue;
        }
        PlacedGauge g;
        g.line = &line;
        g.gauge = gauge;
        // Without a size the gauge takes its own width in window units and
        // keeps its background's proportions.
        double aspect = static_cast<double>(gauge->height()) / gauge->width();
        double uw = line.width ? *line.width : gauge->header()->size_mm;
        double uh = line.height ? *line.height : uw * aspect;
        g.x = line.x * w.units_x;
        g.y = line.y * w.units_y;
        g.width = uw * w.units_x;
        g.height = uh * w.units_y;
        w.gauges.push_back(g);
    }
}

// One diagnostic per module that did not load and per gauge a module
// lacks, at the first line in the file that names it: one cause, one line
// to act on, the other lines in their order.
void Panel::report_missing() {
    std::string folders;
    for (std::size_t i = 0; i < folders_.size(); ++i) folders += (i ? ", " : "") + folders_[i];
    for (const auto& l : lookups_) {
        if (l->lines.empty()) continue;
        std::sort(l->lines.begin(), l->lines.end());
        for (auto& [gauge, lines] : l->absent) std::sort(lines.begin(), lines.end());
        int first = l->lines.front();
        std::string what = "module " + shown(l->written);
        if (l->found.kind == ModuleKind::kNotFound || l->found.kind == ModuleKind::kOtherBuild) what += " (" + shown(l->found.name) + ")";
        std::string message;
        switch (l->found.kind) {
        case ModuleKind::kModule:
            if (l->module == nullptr) message = what + " does not load: " + l->error;
            break;
        case ModuleKind::kNotFound:
            message = what + " not found in " + folders + ": add the folder that holds it with --modules DIR";
            break;
        case ModuleKind::kOtherBuild:
            message = what + ": only " + shown(l->found.path) +
#if defined(_WIN32)
                      " is there, a native module; this win32 build loads " + shown(l->found.name) +
                      ": check the panel with the native panelhost";
#else
                      " is there, a win32 module; this native build loads " + shown(l->found.name) +
                      ": check the panel with the win32 panelhost.exe under Wine";
#endif
            break;
        case ModuleKind::kXmlGauge:
            message = what + " is a folder of XML gauges (" + shown(l->found.path) +
                      "): panelhost runs gauge modules only, so its gauges are drawn as outlines";
            break;
        case ModuleKind::kCabinet:
            message = what + " is a cabinet of XML gauges (" + shown(l->found.path) +
                      "): panelhost runs gauge modules only, so its gauges are drawn as outlines";
            break;
        case ModuleKind::kOutside:
            message = "module path " + shown(l->written) +
                      (l->found.path.empty() ? "" : " (" + shown(l->found.path) + ", a symbolic link)") +
                      " reaches outside the panel folder and the module folders: nothing is loaded from it; "
                      "keep modules in the panel folder or a --modules folder";
            break;
        }
        if (!message.empty()) {
            config_.diagnostics.push_back({config_.path, first, message + other_lines(l->lines), false});
            continue;
        }
        for (const auto& [gauge, lines] : l->absent) {
            std::string names = gauge_names(*l->module);
            config_.diagnostics.push_back({config_.path, lines.front(),
                                           gauge.empty() ? "module " + shown(l->written) + ": " + shown(l->found.name) +
                                                               " holds no gauge" + other_lines(lines)
                                                         : "gauge " + shown(l->written + "!" + gauge) + ": " +
                                                               shown(l->found.name) + " has no gauge named " +
                                                               shown(gauge) + " (it has " + names +
                                                               "): correct the name" + other_lines(lines),
                                           false});
        }
    }
}

void Panel::show_for_editing(std::size_t index, bool on) {
    if (index >= windows_.size()) return;
    editing_.resize(windows_.size());
    editing_[index] = on ? 1 : 0;
    measure();
}

void Panel::hide_for_editing(std::size_t index, bool on) {
    if (index >= windows_.size()) return;
    editing_.resize(windows_.size());
    editing_[index] = on ? -1 : 0;
    measure();
}

// The drawing: the screen, and the virtual-cockpit sheets drawn below it.
void Panel::measure() {
    screen_width_ = display_width_;
    screen_height_ = display_height_;
    for (const Window& w : windows_)
        if (w.config->virtual_cockpit && visible(w)) {
            screen_width_ = std::max(screen_width_, w.x + w.width);
            screen_height_ = std::max(screen_height_, w.y + w.height);
        }
}

// A gauge whose zoom area opens a window the panel lacks: one warning per
// gauge and window, at the first line placing the gauge.
void Panel::report_zoom_windows() {
    std::map<std::pair<std::string, std::uint32_t>, std::vector<int>> lacking;
    for (const Window& w : windows_)
        for (const PlacedGauge& g : w.gauges) {
            if (!g.drawn()) continue;  // nothing to click
            const frame::MouseArea* list = g.gauge->header()->mouse_list;
            std::set<std::uint32_t> seen;
            for (int i = 0; list != nullptr && i < host::kMaxMouseRecords && list[i].kind != frame::kMouseEnd; ++i)
                if (auto ident = zoom_window(*g.gauge, list[i]); ident && !has_window(*ident) && seen.insert(*ident).second)
                    lacking[{g.gauge->header()->name, *ident}].push_back(g.line->line);
        }
    for (auto& [what, lines] : lacking) {
        std::sort(lines.begin(), lines.end());
        std::string ident = std::to_string(what.second);
        config_.diagnostics.push_back(
            {config_.path, lines.front(),
             "gauge " + shown(what.first) + " opens and closes window " + ident + " from its zoom area, and the panel has "
                 "no window with ident=" + ident + ": a click there does nothing; add a [WindowNN] section with ident=" +
                 ident + " (and its line in [Window Titles]) holding the gauge's larger view" + other_lines(lines),
             true});
    }
}

bool Panel::visible(const Window& window) const {
    auto index = static_cast<std::size_t>(&window - windows_.data());
    if (index < editing_.size() && editing_[index] != 0) return editing_[index] > 0;
    // A virtual cockpit's sheet is a texture, not a window: drawn on request.
    if (window.config->virtual_cockpit) return options_.virtual_cockpits;
    if (!window.config->ident) return window.config->visible;
    auto it = host_.windows().find(*window.config->ident);
    return it != host_.windows().end() ? it->second : window.config->visible;
}

std::optional<PanelPoint> Panel::at(double x, double y) const {
    for (auto w = windows_.rbegin(); w != windows_.rend(); ++w) {
        if (!visible(*w)) continue;
        double wx = x - w->x, wy = y - w->y;
        for (auto g = w->gauges.rbegin(); g != w->gauges.rend(); ++g) {
            if (wx < g->x || wy < g->y || wx >= g->x + g->width || wy >= g->y + g->height) continue;
            return PanelPoint{&*w, &*g, static_cast<int>(std::floor((wx - g->x) * g->scale_x())),
                              static_cast<int>(std::floor((wy - g->y) * g->scale_y()))};
        }
        // A window takes the clicks on it, also where it has no gauge.
        if (wx >= 0 && wy >= 0 && wx < w->width && wy < w->height) return std::nullopt;
    }
    return std::nullopt;
}

void Panel::move_window(std::size_t index, double x, double y) {
    if (index == 0 || index >= windows_.size() || !std::isfinite(x) || !std::isfinite(y)) return;
    windows_[index].x = x;
    windows_[index].y = y;
}

const Window* Panel::window_of(const std::string& gauge) const {
    for (const Window& w : windows_)
        for (const PlacedGauge& g : w.gauges)
            if (g.drawn() && gauge == g.gauge->header()->name) return &w;
    return nullptr;
}

const PlacedGauge* Panel::find(const std::string& gauge) const {
    for (const Window& w : windows_) {
        if (!visible(w)) continue;
        for (const PlacedGauge& g : w.gauges)
            if (g.drawn() && gauge == g.gauge->header()->name) return &g;
    }
    return nullptr;
}

}  // namespace host::panel
