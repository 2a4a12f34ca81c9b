// options.cpp - see options.h.
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "numbers.h"
#include "steps.h"
#include "terminal.h"

namespace app {

namespace {

bool parse_number(const std::string& text, double& out) {
    auto v = host::parse_finite(text);
    if (v) out = *v;
    return v.has_value();
}

// KEY or KEY@SECONDS.
Failure parse_failure(const std::string& arg) {
    Failure f;
    auto at = arg.find('@');
    double key = 0;
    if (!parse_number(arg.substr(0, at), key) || key < 1 || key > 4294967295.0 || key != std::floor(key))
        throw host::UsageError("malformed --fail " + arg + ": expected KEY or KEY@SECONDS with a key from 1 to 4294967295");
    if (at != std::string::npos && (!parse_number(arg.substr(at + 1), f.time) || f.time < 0))
        throw host::UsageError("malformed --fail " + arg + ": the time must be a number of seconds, 0 or more");
    f.key = static_cast<std::uint32_t>(key);
    return f;
}

// TOKEN=VALUE.
Pin parse_pin(const std::string& arg) {
    Pin p;
    auto eq = arg.find('=');
    double token = 0;
    if (eq == std::string::npos || !parse_number(arg.substr(0, eq), token) || token < 1 || token > 4294967295.0 ||
        token != std::floor(token) || !parse_number(arg.substr(eq + 1), p.value))
        throw host::UsageError("malformed --pin " + arg + ": expected TOKEN=VALUE with a token from 1 to 4294967295");
    p.token = static_cast<std::uint32_t>(token);
    return p;
}

// WIDTHxHEIGHT in whole pixels.
void parse_screen(const std::string& arg, Options& o) {
    auto x = arg.find_first_of("xX");
    double w = 0, h = 0;
    bool ok = x != std::string::npos && parse_number(arg.substr(0, x), w) && parse_number(arg.substr(x + 1), h) &&
              w == std::floor(w) && h == std::floor(h) && w >= kMinScreenSide && h >= kMinScreenSide &&
              w <= kMaxScreenSide && h <= kMaxScreenSide;
    if (!ok)
        throw host::UsageError("malformed --screen " + arg + ": expected WIDTHxHEIGHT in whole pixels from " +
                               std::to_string(kMinScreenSide) + " to " + std::to_string(kMaxScreenSide) + ", such as 1024x768");
    o.screen_width = static_cast<int>(w);
    o.screen_height = static_cast<int>(h);
}

}  // namespace

Options parse_options(const std::vector<std::string>& args, Verb verb) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto operand = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw host::UsageError(flag + " needs a value");
            return args[++i];
        };
        auto seconds = [&](double lo) {
            const std::string& v = operand();
            double d = 0;
            if (!parse_number(v, d) || d < lo) throw host::UsageError("malformed " + flag + " " + v + ": expected a number");
            return d;
        };
        if (flag == "--modules") {
            o.modules.push_back(operand());
        } else if (flag == "--screen") {
            parse_screen(operand(), o);
        } else if (flag == "--resources") {
            o.resources = operand();
        } else if (flag == "--scenario" && verb != Verb::kCheck) {
            o.scenario = operand();
        } else if (flag == "--at" && verb == Verb::kRender) {
            o.at = seconds(0);
        } else if (flag == "--fps" && verb == Verb::kRun) {
            o.fps = seconds(0);
            if (o.fps <= 0 || o.fps > 60) throw host::UsageError("malformed --fps " + args[i] + ": expected more than 0 and at most 60");
        } else if (flag == "--allow-large" && verb == Verb::kRun) {
            o.allow_large = true;
        } else if (flag == "--out" && verb != Verb::kCheck) {
            o.out = operand();
        } else if (flag == "--video" && verb == Verb::kRun) {
            o.video = operand();
            std::string ext = std::filesystem::path(o.video).extension().string();
            if (ext != ".mp4" && ext != ".webm")
                throw host::UsageError("--video " + o.video + ": the file must end in .mp4 (H.264) or .webm (VP9)");
        } else if (flag == "--fail" && verb != Verb::kCheck) {
            o.failures.push_back(parse_failure(operand()));
        } else if (flag == "--pin" && verb != Verb::kCheck) {
            o.pins.push_back(parse_pin(operand()));
        } else if (flag == "--port" && verb == Verb::kServe) {
            double port = seconds(0);
            if (port > 65535 || port != std::floor(port))
                throw host::UsageError("malformed --port " + args[i] + ": expected a port from 0 to 65535 (0: any free port)");
            o.port = static_cast<int>(port);
        } else if (flag == "--bind" && verb == Verb::kServe) {
            o.bind = operand();
        } else if (flag == "--overlay" && verb != Verb::kCheck) {
            const std::string& what = operand();
            if (what != "mouse") throw host::UsageError("unknown overlay " + what + ": the overlay is 'mouse'");
            o.mouse_overlay = true;
        } else if (flag == "--width" && verb != Verb::kCheck) {
            double w = seconds(1);
            if (w < 64 || w > 8192 || w != std::floor(w))
                throw host::UsageError("malformed --width " + args[i] + ": expected whole pixels from 64 to 8192");
            o.width = static_cast<int>(w);
        } else if (!flag.empty() && flag[0] != '-' && o.panel.empty()) {
            o.panel = flag;
        } else {
            throw host::UsageError("unknown argument: " + flag);
        }
    }
    if (verb == Verb::kRender && o.out.empty()) throw host::UsageError("--out FILE.png is required");
    return o;
}

std::string default_panel_path() { return std::string(PANELHOST_SOURCE_DIR) + "/panels/default/panel.cfg"; }
std::string default_module_dir() { return PANELHOST_GAUGE_DIR; }
std::string default_resources_dir() { return std::string(PANELHOST_SOURCE_DIR) + "/resources"; }

LoadedPanel load_panel(const Options& o, bool print) {
    LoadedPanel loaded;
    std::string path = o.panel.empty() ? default_panel_path() : o.panel;
    host::panel::PanelConfig config = host::panel::read_panel_config(path);
    host::panel::PanelOptions options;
    options.module_dir = default_module_dir();
    options.module_dirs = o.modules;
    options.resources = o.resources;
    options.screen_width = o.screen_width;
    options.screen_height = o.screen_height;
#if !defined(_WIN32)
    // A build outside the checkout finds no resources/ above its modules;
    // the checkout's own are the ones it was built from.
    if (options.resources.empty()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        bool found = false;
        std::string first = o.modules.empty() ? options.module_dir : o.modules.front();
        for (fs::path dir = fs::absolute(first, ec); !dir.empty() && !found; dir = dir.parent_path()) {
            found = fs::is_directory(dir / "resources", ec);
            if (dir == dir.parent_path()) break;
        }
        if (!found) options.resources = default_resources_dir();
    }
#endif
    loaded.host = std::make_unique<host::Host>();
    for (const Pin& p : o.pins) loaded.host->variables().pin(p.token, p.value);
    loaded.panel = std::make_unique<host::panel::Panel>(*loaded.host, std::move(config), options);
    if (loaded.panel->windows().empty()) {
        for (const host::panel::Diagnostic& d : loaded.panel->diagnostics()) std::fprintf(stderr, "%s\n", d.text().c_str());
        throw host::UsageError(path + ": the panel has no window to show");
    }
    for (const host::panel::Diagnostic& d : loaded.panel->diagnostics()) {
        if (print) std::fprintf(stderr, "%s\n", host::printable(d.text()).c_str());
        loaded.errors = loaded.errors || !d.warning;
    }
    return loaded;
}

}  // namespace app
