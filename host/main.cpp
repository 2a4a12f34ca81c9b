// main.cpp - panelhost's command line: the commands, their help, and the
// one line and exit status 2 of an error.
//
//   panelhost COMMAND [ARGUMENT]...     (probe, render, run, check, list, serve)
//   panelhost help [COMMAND]            panelhost [COMMAND] --help
//   panelhost --version
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "arguments.h"
#include "interrupt.h"
#include "options.h"
#include "panel_command.h"
#include "steps.h"
#include "utf8.h"
#include "version.h"

#if defined(PANELHOST_RENDER)
#include "render.h"
#include "serve_command.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration for the life of the process, and only
// a call that no library here makes frees it: the sanitizer build's leak
// checker is told so, once a panel's readouts have loaded their font.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

constexpr int kExitUsage = 2;

#if defined(PANELHOST_RENDER)
#define NATIVE_ONLY(command) command
#else
const char* kNoRendering = "this build of panelhost does not render; use the native build";
int no_rendering(const std::vector<std::string>&) { throw host::UsageError(kNoRendering); }
#define NATIVE_ONLY(command) no_rendering
#endif

int gauge_command(const std::string& verb, const std::vector<std::string>& args) {
    bool render = verb == "render";
    host::GaugeCommand cmd = host::parse_gauge_command(args, render);
    host::Host h;
    host::Module& module = h.load(cmd.module, cmd.resources);
    host::Gauge& gauge = h.place(module, cmd.gauge);
    auto clicks = host::run_steps(h, gauge, cmd.steps);
    if (!render) {
        std::string json = host::probe_json(h, gauge, clicks);
        std::fwrite(json.data(), 1, json.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
#if defined(PANELHOST_RENDER)
    host::render_gauge_png(gauge, cmd.out);
    return 0;
#else
    throw host::UsageError(kNoRendering);
#endif
}

// render draws one gauge when --module names one, else the panel.
bool names_module(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--module" || a.rfind("--module=", 0) == 0; });
}

const char* kPanelExits =
    "Exit status:\n"
    "  0  done, the panel as written\n"
    "  1  done, but the panel has problems (each printed as file:line: problem)\n"
    "  2  nothing done: bad arguments, or an input that cannot be read or an output\n"
    "     that cannot be written (one line on stderr)\n";

struct Command {
    host::CommandHelp help;
    int (*run)(const std::vector<std::string>& args);
};

const std::vector<Command>& commands() {
    using app::Verb;
    static const std::vector<Command> kCommands = {
        {{"probe", "one gauge's state after steps, as JSON",
          "Loads the module, places the gauge, runs the steps left to right and prints one JSON\n"
          "object: the elements in tree order with their values, angles, texts and positions,\n"
          "the windows toggled, the events fired, each click's result and the variables the\n"
          "last frame read.",
          {&host::gauge_command_spec(false)},
          "Exit status:\n"
          "  0  the JSON printed\n"
          "  1  the JSON could not be written to the standard output\n"
          "  2  bad arguments, or a module or gauge that cannot be loaded (one line on stderr)\n"},
         [](const std::vector<std::string>& args) { return gauge_command("probe", args); }},
        {{"render", "one picture: a gauge after steps, or the panel at a moment of a flight",
          "With --module, draws one gauge after the steps. Otherwise draws the simulator's\n"
          "screen: the panel (the default panel without PANEL.cfg) at a moment of the flight\n"
          "(the built-in flight without --scenario).",
          {&app::command_spec(Verb::kRender), &host::gauge_command_spec(true)},
          kPanelExits},
         [](const std::vector<std::string>& args) {
             return names_module(args) ? gauge_command("render", args) : NATIVE_ONLY(app::render_panel_command)(args);
         }},
        {{"run", "flies a panel through a flight into frames or a video, with a page that plays them",
          "Flies the panel (the default panel without PANEL.cfg) through the flight (the\n"
          "built-in flight without --scenario), writing PNG frames (a frame like the one\n"
          "before is not written again) or one video, the flight's numbers (flight.csv) and\n"
          "index.html, which plays them, into the --out folder.",
          {&app::command_spec(Verb::kRun)},
          kPanelExits},
         NATIVE_ONLY(app::run_command)},
        {{"check", "lists a panel's windows and gauges, and what is missing",
          "Reads the panel (the default panel without PANEL.cfg) and lists the screen, every\n"
          "window and every gauge, placed or missing, then the gauges missing by module file.",
          {&app::command_spec(Verb::kCheck)},
          "Exit status:\n"
          "  0  the panel loads as written\n"
          "  1  the panel loads, with problems (each printed as file:line: problem)\n"
          "  2  no panel to load, or bad arguments (one line on stderr)\n"},
         app::check_command},
        {{"list", "the gauges a module holds: name, size, instrument, windows",
          "Lists the gauges of MODULE (a file, or a module's name such as Kestrum looked up\n"
          "in the module folders) in the order of its gauge table: name, size, what the\n"
          "instrument is and the window idents its zoom areas toggle.",
          {&app::list_command_spec()},
          "Exit status:\n"
          "  0  the list printed\n"
          "  1  the list could not be written to the standard output\n"
          "  2  bad arguments, or a module that cannot be found or loaded (one line on stderr)\n"},
         app::list_command},
        {{"serve", "shows a panel live in a browser",
          "Shows the panel (the default panel without PANEL.cfg) flying the flight (the\n"
          "built-in flight without --scenario) live at http://127.0.0.1:8080/: click the\n"
          "gauges, pin variables, switch failures, play, pause and scrub. Ctrl-C stops it.",
          {&app::command_spec(Verb::kServe)},
          "Exit status:\n"
          "  0  stopped (Ctrl-C), the panel as written\n"
          "  1  stopped, and the panel has problems (each printed as file:line: problem)\n"
          "  2  not started: bad arguments, no panel to load, or the address cannot be\n"
          "     listened on (one line on stderr)\n"},
         NATIVE_ONLY(serve::serve_command)},
    };
    return kCommands;
}

const Command* find_command(const std::string& name) {
    for (const Command& c : commands())
        if (c.help.name == name) return &c;
    return nullptr;
}

std::string general_help() {
    std::string out =
        "usage: panelhost COMMAND [ARGUMENT]...\n"
        "       panelhost help [COMMAND]\n"
        "       panelhost --version\n"
        "\n"
        "The stand-in for Flight Simulator 2004: loads the gauge modules, drives their\n"
        "variables from a flight, draws them and dispatches clicks.\n"
        "\n"
        "Commands:\n";
    for (const Command& c : commands())
        out += "  " + std::string(c.help.name) + std::string(8 - c.help.name.size(), ' ') + std::string(c.help.summary) + "\n";
    out += "  help    this help, or a command's: panelhost help COMMAND, panelhost COMMAND --help\n"
           "\n"
           "Options:\n"
           "  -h, --help  this help\n"
           "  --version   the version, the one the .gau files carry\n"
           "\n"
           "Exit status: 0 done; 1 done, but the panel has problems; 2 nothing done: bad\n"
           "arguments or an input that cannot be used (one line on stderr). Each command's\n"
           "help says more.\n";
    return out;
}

int print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int run(std::vector<std::string> args) {
    if (args.empty()) {
        std::fputs(general_help().c_str(), stderr);
        return kExitUsage;
    }
    std::string verb = args[0];
    args.erase(args.begin());
    if (verb == "--help" || verb == "-h") return print(general_help());
    if (verb == "--version") {
        if (!args.empty()) throw host::UsageError("--version takes no arguments");
        return print("panelhost " + app::build_version() + "\n");
    }
    if (verb == "help") {
        // `help`, `help --help` and `help help`: the help of help is this.
        if (args.empty() || (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")))
            return print(general_help());
        const Command* c = args.size() == 1 ? find_command(args[0]) : nullptr;
        if (!c)
            throw host::UsageError(args.size() > 1 ? "help takes one command"
                                                   : "no command " + host::shown_text(args[0]) +
                                                         " ('panelhost help' lists the commands)");
        return print(host::help_text(c->help));
    }
    const Command* c = find_command(verb);
    if (!c) throw host::UsageError("unknown command: " + host::shown_text(verb) + " ('panelhost help' lists the commands)");
    for (const host::CommandSpec* form : c->help.forms)
        if (host::wants_help(args, *form)) return print(host::help_text(c->help));
    return c->run(args);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string verb = host::shown_text(args.empty() ? "" : args[0]);
    host::install_interrupt_handlers();
    try {
        return run(args);
    } catch (const host::Interrupted& e) {
        // Everything on the way out has cleaned up; the process ends by the
        // signal that stopped it, as a shell expects.
        std::fprintf(stderr, "panelhost: %s %s\n", verb.c_str(), e.what());
        std::fflush(stderr);
        host::die_by(e.signal);
    } catch (const std::exception& e) {
        if (int signal = host::interrupted()) {
            std::fprintf(stderr, "panelhost: %s stopped by %s\n", verb.c_str(), host::signal_name(signal).c_str());
            std::fflush(stderr);
            host::die_by(signal);
        }
        std::fprintf(stderr, "panelhost: %s\n", host::shown_text(e.what(), {.keep_lines = true}).c_str());
        return kExitUsage;
    }
}
