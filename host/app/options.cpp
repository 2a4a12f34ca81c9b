// options.cpp - see options.h.
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "arguments.h"
#include "numbers.h"
#include "steps.h"
#include "utf8.h"

namespace app {

namespace {

// A number for an option, or a usage error naming the option and the range.
double number_for(const std::string& what, const host::Ranged& r) {
    if (!r.value) throw host::UsageError("malformed " + what + ": " + r.problem);
    return *r.value;
}

// Times and pinned values: any finite number in their range.
constexpr double kNoEnd = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

// KEY or KEY@SECONDS.
Failure parse_failure(const std::string& arg) {
    Failure f;
    auto at = arg.find('@');
    std::string what = "--fail " + arg;
    std::string key = arg.substr(0, at);
    f.key = static_cast<std::uint32_t>(number_for(what, host::read_whole(key, 1, 4294967295.0)));
    if (at != std::string::npos) {
        std::string time = arg.substr(at + 1);
        f.time = number_for(what, host::read_number(time, 0, kNoEnd));
    }
    return f;
}

// TOKEN=VALUE.
Pin parse_pin(const std::string& arg) {
    Pin p;
    auto eq = arg.find('=');
    std::string what = "--pin " + arg;
    if (eq == std::string::npos) throw host::UsageError("malformed " + what + ": expected TOKEN=VALUE");
    std::string token = arg.substr(0, eq), value = arg.substr(eq + 1);
    p.token = static_cast<std::uint32_t>(number_for(what, host::read_whole(token, 1, 4294967295.0)));
    p.value = number_for(what, host::read_number(value, -kLargest, kLargest));
    return p;
}

// WIDTHxHEIGHT in whole pixels.
void parse_screen(const std::string& arg, Options& o) {
    auto x = arg.find_first_of("xX");
    std::string what = "--screen " + arg;
    if (x == std::string::npos) throw host::UsageError("malformed " + what + ": expected WIDTHxHEIGHT, such as 1024x768");
    std::string w = arg.substr(0, x), h = arg.substr(x + 1);
    o.screen_width = static_cast<int>(number_for(what, host::read_whole(w, kMinScreenSide, kMaxScreenSide)));
    o.screen_height = static_cast<int>(number_for(what, host::read_whole(h, kMinScreenSide, kMaxScreenSide)));
}

}  // namespace

namespace {

using host::OptionSpec;

// The options, each written once; every command takes those of its own.
const OptionSpec kScenario{"--scenario", "FILE", "the flight (the built-in flight by default)"};
const OptionSpec kServeScenario{"--scenario", "FILE|none", "the flight (the built-in one by default; none: no flight)"};
const OptionSpec kAt{"--at", "SECONDS", "the moment of the flight drawn (0 by default)"};
const OptionSpec kFps{"--fps", "N", "frames a second, above 0 and up to 60 (3 by default)"};
const OptionSpec kRenderOut{"--out", "FILE.png", "the picture written (required)"};
const OptionSpec kRunOut{"--out", "DIR", "the folder of the frames and the page (out/run by default)"};
const OptionSpec kVideo{"--video", "FILE.mp4|.webm", "one H.264 or VP9 video instead of PNG frames"};
const OptionSpec kAllowLarge{"--allow-large", "", "write a run past the frames' and bytes' limits"};
const OptionSpec kFail{"--fail", "KEY[@SECONDS]", "a host failure, active from SECONDS (0 by default)", true};
const OptionSpec kPin{"--pin", "TOKEN=VALUE", "a variable held at a value for the whole flight", true};
const OptionSpec kOverlay{"--overlay", "mouse", "draws every mouse area with its cursor, action and help id"};
const OptionSpec kVirtualCockpit{"--virtual-cockpit", "", "draws the virtual-cockpit sheets below the screen"};
const OptionSpec kWidth{"--width", "PIXELS", "the picture's width, 64 to 8192 (1280, or the --screen width)"};
const OptionSpec kDensity{"--density", "N",
                          "frames N times as many pixels each way, shown at --width: sharp on screens of N times the "
                          "density or N times as wide (1 to 4, 1 by default)"};
const OptionSpec kPort{"--port", "N", "the port, 0 to 65535 (8080 by default; 0: any free port)"};
const OptionSpec kBind{"--bind", "ADDR", "the address listened on (127.0.0.1 by default)"};
const OptionSpec kFeed{"--feed", "flightgear[:PORT]", "a running FlightGear flies the panel (its packets on port 5510)"};
const OptionSpec kRecord{"--record", "DIR", "writes DIR/flight.csv of the flight shown (flown by hand: and DIR/flight.scenario)"};
const OptionSpec kFly{"--fly", "AIRCRAFT", "fly the flight model by hand, live in the page (c172p)"};
const OptionSpec kFrom{"--from", "AIRPORT:RUNWAY|ILS:NM", "where --fly starts: a runway's end (KMRY:28L) or NM out on an ILS (IMRY:8)"};
const OptionSpec kCold{"--cold", "", "--fly starts with the engine stopped and the master off"};
const OptionSpec kModules{"--modules", "DIR", "a folder of gauge files, looked in after the panel's own", true};
const OptionSpec kScreen{"--screen", "WxH", "the simulator's screen, 64 to 8192 a side (the main panel's size)"};
const OptionSpec kResources{"--resources", "DIR", "the native modules' bitmaps (DIR/<module>/<id>.bmp)"};

const host::CommandSpec kCheck{"check", "[PANEL.cfg] [OPTION]...", "PANEL.cfg", {kModules, kScreen, kResources}, ""};
const host::CommandSpec kRender{"render", "[PANEL.cfg] [OPTION]... --out FILE.png", "PANEL.cfg",
                                {kScenario, kAt, kRenderOut, kFail, kPin, kOverlay, kVirtualCockpit, kWidth, kModules,
                                 kScreen, kResources},
                                "Options of a panel:"};
const host::CommandSpec kRun{"run", "[PANEL.cfg] [OPTION]...", "PANEL.cfg",
                             {kScenario, kFps, kRunOut, kVideo, kAllowLarge, kFail, kPin, kOverlay, kVirtualCockpit,
                              kWidth, kDensity, kModules, kScreen, kResources}, ""};
const host::CommandSpec kServe{"serve", "[PANEL.cfg] [OPTION]...", "PANEL.cfg",
                               {kServeScenario, kFeed, kFly, kFrom, kCold, kRecord, kPort, kBind, kFail, kPin, kVirtualCockpit, kModules, kScreen,
                                kResources}, ""};

}  // namespace

const host::CommandSpec& command_spec(Verb verb) {
    switch (verb) {
    case Verb::kCheck:
        return kCheck;
    case Verb::kRender:
        return kRender;
    case Verb::kRun:
        return kRun;
    case Verb::kServe:
        break;
    }
    return kServe;
}

Options parse_options(const std::vector<std::string>& args, Verb verb) {
    Options o;
    for (const host::Argument& a : host::read_arguments(args, command_spec(verb))) {
        const std::string& v = a.value;
        if (!a.option) {
            o.panel = v;
            continue;
        }
        const std::string flag(a.option->name);
        auto number = [&](double lo, double hi, bool above_lo = false) {
            return number_for(flag + " " + v, host::read_number(v, lo, hi, above_lo));
        };
        auto whole = [&](double lo, double hi) { return number_for(flag + " " + v, host::read_whole(v, lo, hi)); };
        if (flag == "--modules") {
            o.modules.push_back(v);
        } else if (flag == "--screen") {
            parse_screen(v, o);
        } else if (flag == "--resources") {
            o.resources = v;
        } else if (flag == "--scenario") {
            o.scenario = v;
        } else if (flag == "--at") {
            o.at = number(0, kNoEnd);
        } else if (flag == "--fps") {
            o.fps = number(0, kMaxFps, true);
        } else if (flag == "--allow-large") {
            o.allow_large = true;
        } else if (flag == "--out") {
            o.out = v;
        } else if (flag == "--video") {
            o.video = v;
            std::string ext = std::filesystem::path(o.video).extension().string();
            if (ext != ".mp4" && ext != ".webm")
                throw host::UsageError("--video " + o.video + ": the file must end in .mp4 (H.264) or .webm (VP9)");
        } else if (flag == "--fail") {
            o.failures.push_back(parse_failure(v));
        } else if (flag == "--pin") {
            o.pins.push_back(parse_pin(v));
        } else if (flag == "--port") {
            o.port = static_cast<int>(whole(0, 65535));
        } else if (flag == "--bind") {
            o.bind = v;
        } else if (flag == "--feed") {
            o.feed = v;
        } else if (flag == "--record") {
            o.record = v;
        } else if (flag == "--fly") {
            o.fly = v;
        } else if (flag == "--from") {
            o.from = v;
        } else if (flag == "--cold") {
            o.cold = true;
        } else if (flag == "--overlay") {
            if (v != "mouse") throw host::UsageError("unknown overlay " + v + ": the overlay is 'mouse'");
            o.mouse_overlay = true;
        } else if (flag == "--virtual-cockpit") {
            o.virtual_cockpits = true;
        } else if (flag == "--width") {
            o.width = static_cast<int>(whole(kMinImageWidth, kMaxImageWidth));
        } else if (flag == "--density") {
            o.density = static_cast<int>(whole(1, kMaxDensity));
        } else {
            throw std::logic_error("the option " + flag + " is listed but not read");
        }
    }
    if (verb == Verb::kRender && o.out.empty()) throw host::UsageError("--out FILE.png is required");
    if (!o.fly.empty() && o.fly != "c172p") {
        std::string why = "--fly ";
        why += o.fly;
        why += ": the flight model flies the c172p";
        throw host::UsageError(why);
    }
    if ((!o.from.empty() || o.cold) && o.fly.empty()) throw host::UsageError("--from and --cold are for --fly c172p");
    if (!o.fly.empty() && o.from.empty()) throw host::UsageError("--fly c172p needs --from AIRPORT:RUNWAY or ILS:NM");
    if (!o.fly.empty() && (!o.scenario.empty() || !o.feed.empty()))
        throw host::UsageError("--fly flies by hand: no --scenario or --feed with it");
    return o;
}

std::string program_folder() {
    namespace fs = std::filesystem;
    std::error_code ec;
#if defined(_WIN32)
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) throw host::UsageError("cannot find the folder panelhost runs from");
    buffer.resize(n);
    fs::path exe(buffer);
#else
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw host::UsageError("cannot find the folder panelhost runs from: " + ec.message());
#endif
    return exe.parent_path().string();
}

namespace {

// The first of the folders beside the program that exists, else the first.
std::string first_existing(const std::vector<std::filesystem::path>& candidates) {
    std::error_code ec;
    for (const auto& c : candidates)
        if (std::filesystem::exists(c, ec)) return c.lexically_normal().string();
    return candidates.front().lexically_normal().string();
}

}  // namespace

// Installed: PREFIX/bin/panelhost with PREFIX/share/panelhost and
// PREFIX/lib/panelhost/gauges. A build tree has the same share/panelhost
// (links into the checkout, made when it is configured) and its modules in
// gauges/; the release's folder holds panelhost.exe beside the .gau files.
std::string default_panel_path() {
    std::filesystem::path bin = program_folder();
    return first_existing({bin / ".." / "share" / "panelhost" / "panels" / "default" / "panel.cfg"});
}
std::string default_module_dir() {
    std::filesystem::path bin = program_folder();
    return first_existing({bin / ".." / "lib" / "panelhost" / "gauges", bin / ".." / "gauges", bin});
}
std::string default_resources_dir() {
    std::filesystem::path bin = program_folder();
    return first_existing({bin / ".." / "share" / "panelhost" / "resources"});
}

std::string resources_beside(const std::string& modules) {
#if defined(_WIN32)
    (void)modules;
    return "";
#else
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::path dir = fs::absolute(modules, ec); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "resources", ec) || fs::is_directory(dir / "share" / "panelhost" / "resources", ec))
            return "";
        if (dir == dir.parent_path()) break;
    }
    return default_resources_dir();
#endif
}

LoadedPanel load_panel(const Options& o, bool print) {
    std::string path = o.panel.empty() ? default_panel_path() : o.panel;
    return place_panel(o, host::panel::read_panel_config(path), print);
}

LoadedPanel place_panel(const Options& o, host::panel::PanelConfig config, bool print) {
    LoadedPanel loaded;
    std::string path = config.path;
    host::panel::PanelOptions options;
    options.module_dir = default_module_dir();
    options.module_dirs = o.modules;
    options.resources = o.resources;
    options.screen_width = o.screen_width;
    options.screen_height = o.screen_height;
    options.virtual_cockpits = o.virtual_cockpits;
    if (options.resources.empty())
        options.resources = resources_beside(o.modules.empty() ? options.module_dir : o.modules.front());
    loaded.host = std::make_unique<host::Host>();
    for (const Pin& p : o.pins) loaded.host->variables().pin(p.token, p.value);
    loaded.panel = std::make_unique<host::panel::Panel>(*loaded.host, std::move(config), options);
    if (loaded.panel->windows().empty()) {
        for (const host::panel::Diagnostic& d : loaded.panel->diagnostics())
            std::fprintf(stderr, "%s\n", host::shown_text(d.text()).c_str());
        throw host::UsageError(path + ": the panel has no window to show");
    }
    for (const host::panel::Diagnostic& d : loaded.panel->diagnostics()) {
        if (print) std::fprintf(stderr, "%s\n", host::shown_text(d.text()).c_str());
        loaded.errors = loaded.errors || !d.warning;
    }
    return loaded;
}

}  // namespace app
