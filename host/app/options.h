// options.h - the arguments of the panel commands, and the panel they name
// loaded onto a host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arguments.h"
#include "host.h"
#include "panel.h"

namespace app {

struct Failure {
    std::uint32_t key = 0;
    double time = 0;
};

// A token held at a value for the whole flight (--pin TOKEN=VALUE).
struct Pin {
    std::uint32_t token = 0;
    double value = 0;
};

struct Options {
    std::string panel;  // the panel.cfg; the default panel when empty
    std::string scenario;  // the built-in flight when empty
    double at = 0;  // render
    double fps = 0;  // run; 0: the default
    std::string out;
    std::string video;  // run: FILE.mp4 or FILE.webm, written instead of PNG frames
    std::vector<Failure> failures;
    bool mouse_overlay = false;
    int width = 0;  // image pixels across; 0: the default
    int density = 1;  // run: frames this many times --width's pixels each way, shown at --width
    std::vector<std::string> modules;  // --modules, in order; may repeat
    std::string resources;
    bool allow_large = false;  // run: more than kMaxRunFrames or kMaxRunBytes
    std::vector<Pin> pins;
    int port = -1;  // serve: -1 the default, 0 any free port
    std::string bind;  // serve: the address to listen on; empty: loopback
    int screen_width = 0, screen_height = 0;  // --screen WxH; 0: the main panel's own size
    bool virtual_cockpits = false;  // --virtual-cockpit: draw the sheets below the screen
    std::string feed;    // serve: --feed flightgear[:PORT]; empty: the scenario flies
    std::string record;  // serve: --record DIR, the folder flight.csv is written in
    std::string fly;     // serve: --fly AIRCRAFT, flown by hand live; empty: the scenario flies
    std::string from;    // serve: --from AIRPORT:RUNWAY or ILS:NM, where --fly starts
    bool cold = false;   // serve: --cold, --fly starts with the engine stopped
};

// The sides --screen accepts, in pixels.
inline constexpr int kMinScreenSide = 64, kMaxScreenSide = 8192;
// The widths --width accepts, in pixels, and the most frames a second --fps.
inline constexpr int kMinImageWidth = 64, kMaxImageWidth = 8192;
inline constexpr double kMaxFps = 60;
// The most pixel density --density asks for.
inline constexpr int kMaxDensity = 4;

// Which options a command takes besides the common ones.
enum class Verb { kCheck, kRender, kRun, kServe };

// The options each command takes, which its help lists.
const host::CommandSpec& command_spec(Verb verb);

// Reads the arguments; throws host::UsageError naming the problem.
Options parse_options(const std::vector<std::string>& args, Verb verb);

// The folder of the running panelhost, and the files it ships with, found
// from there (nothing of the folder it was built in is compiled in): the
// default panel, where the modules are looked for and where native bitmaps
// are found when no folder is named.
std::string program_folder();
std::string default_panel_path();
std::string default_module_dir();
std::string default_resources_dir();
// The resources folder to name for native modules in or below `modules`
// (a folder or a file): empty when the loader finds resources/ or
// share/panelhost/resources above them itself, else panelhost's own. The
// win32 modules carry their bitmaps: always empty there.
std::string resources_beside(const std::string& modules);

// A host with the panel placed on it. Diagnostics are printed to stderr as
// they are found, one line each.
struct LoadedPanel {
    std::unique_ptr<host::Host> host;
    std::unique_ptr<host::panel::Panel> panel;
    bool errors = false;
};
// `print` false keeps the diagnostics to the panel (a panel loaded again).
LoadedPanel load_panel(const Options& options, bool print = true);
// The same for a configuration already read (the live page loads its panel
// again from what it read, not from the file).
LoadedPanel place_panel(const Options& options, host::panel::PanelConfig config, bool print = true);

}  // namespace app
