// panel.h - a panel configuration placed on a host: its windows on the
// screen, the gauge instances in each, the gauges that could not be loaded
// (kept, to be drawn as outlines), which windows show, and where a click at
// screen coordinates lands.
//
// The screen is a chosen size (--screen) or, by default, the main panel's
// own size in its own units. The main panel is the window with
// ident=MAIN_PANEL, else the first visible one; it spans the screen's
// width unless window_pos/window_size place it. Every other window is
// scaled as the main panel is (times its window_size_ratio) and stands at
// its position anchor, or at its window_pos/window_size in fractions of the
// screen. Virtual-cockpit sheets stand below the screen side by side, at
// their pixel size. Windows are drawn main panel first, then by zorder and
// number, so later ones lie on top; gauges in gauge-number order.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bitmap.h"
#include "config.h"
#include "host.h"
#include "module_finder.h"

namespace host::panel {

struct PanelOptions {
    std::string module_dir;  // panelhost's own modules: looked in last
    std::vector<std::string> module_dirs;  // --modules, in the order given
    std::string resources;  // native bitmaps folder, or empty (found from the module upward)
    int screen_width = 0, screen_height = 0;  // --screen; 0: the main panel's own size
    // --virtual-cockpit: the virtual-cockpit sheets are drawn below the
    // screen; without it they are loaded and listed but not drawn.
    bool virtual_cockpits = false;
};

// The screen when the main panel is placed in fractions of a screen and no
// size is chosen.
inline constexpr int kDefaultScreenWidth = 1280, kDefaultScreenHeight = 1024;
// A window with neither size_mm= nor a background is this many units.
inline constexpr double kDefaultWindowWidth = 1024, kDefaultWindowHeight = 768;
// A gauge that is not loaded and whose line gives no width is outlined
// this many window units square.
inline constexpr double kUnsizedGaugeUnits = 48;
// Screen units between the screen and the virtual-cockpit sheets below it,
// and between two sheets.
inline constexpr double kCockpitGap = 16;

struct PlacedGauge {
    const GaugeLine* line = nullptr;
    Gauge* gauge = nullptr;
    double x = 0, y = 0, width = 0, height = 0;  // screen units, from the window's top left

    // Gauge pixels per screen unit, across and down.
    double scale_x() const { return gauge->width() / width; }
    double scale_y() const { return gauge->height() / height; }
    // A gauge of width or height 0 draws nothing and takes no click.
    bool drawn() const { return width > 0 && height > 0; }
};

// "File!Gauge" as a line writes it, or "File" for the form without '!'.
std::string written_name(const GaugeLine& line);

// Why a gauge line shows no gauge.
enum class MissingKind {
    kModuleNotFound,  // no module file in any folder
    kOtherBuild,  // only the other build's module file
    kGaugeNotInModule,
    kXmlGauge,
    kCabinet,
    kCannotLoad,  // the module file is there but does not load
    kOutside,  // the module path leaves the panel and module folders
};
const char* describe(MissingKind kind);

struct MissingGauge {
    const GaugeLine* line = nullptr;
    MissingKind kind = MissingKind::kModuleNotFound;
    std::string module;  // the module file looked for ("Foo.gau")
    double x = 0, y = 0, width = 0, height = 0;  // screen units, from the window's top left
    // false: the line gives no width, or a size of 0; the outline is
    // kUnsizedGaugeUnits square
    bool sized = true;
};

struct Window {
    const WindowConfig* config = nullptr;
    bool main = false;
    double x = 0, y = 0;  // on the screen
    double width = 0, height = 0;
    double units_x = 1, units_y = 1;  // screen units per window unit
    std::optional<Bitmap> background;
    std::vector<PlacedGauge> gauges;
    std::vector<MissingGauge> missing;
    // The background bitmap named but not shown (not found, outside, not
    // readable), as written: the window is outlined and labelled with it.
    std::string missing_background;
    // No background bitmap and a black background_color: nothing of the
    // window's own is drawn, it shows what lies beneath.
    bool see_through() const {
        return !background && missing_background.empty() && config->background && config->background->r == 0 &&
               config->background->g == 0 && config->background->b == 0;
    }
};

// Where a point of the screen lands.
struct PanelPoint {
    const Window* window = nullptr;
    const PlacedGauge* gauge = nullptr;
    int x = 0, y = 0;  // gauge pixels
};

class Panel {
public:
    // Loads the modules, places every gauge and opens the windows declared
    // visible. What cannot be loaded becomes a diagnostic at its line and,
    // for a gauge, a MissingGauge; the rest of the panel loads.
    Panel(Host& host, PanelConfig config, const PanelOptions& options);
    ~Panel();

    // The panel placed anew from a configuration that differs from its own
    // only in places and sizes (of gauges and windows), titles, backgrounds
    // or the order of windows: the same gauge instances, in the same state,
    // stand at their new places, and the host's windows stay open or closed
    // as they are. Nothing (and nothing done to the host) when the
    // configuration has other windows, idents, visible= or gauge lines, or
    // a gauge that loads now and did not before or the other way round:
    // such a panel is loaded afresh on a new host.
    static std::unique_ptr<Panel> relayout(const Panel& old, PanelConfig config);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    const PanelConfig& config() const { return config_; }
    // Sorted by line; the file as a whole first.
    const std::vector<Diagnostic>& diagnostics() const { return config_.diagnostics; }
    const std::vector<Window>& windows() const { return windows_; }
    // The drawing: the screen, and below it the virtual-cockpit sheets.
    double screen_width() const { return screen_width_; }
    double screen_height() const { return screen_height_; }
    // The screen alone, as chosen or defaulted.
    double display_width() const { return display_width_; }
    double display_height() const { return display_height_; }
    // The folders gauge files are looked for in, in order.
    const std::vector<std::string>& module_folders() const { return folders_; }

    // A window with an ident shows while the host has it open; one without
    // shows as its visible= says.
    bool visible(const Window& window) const;
    // Shows a closed window while the layout editor works on it, whatever
    // its state; unknown indexes are ignored. A virtual-cockpit sheet shown
    // so is drawn below the screen as --virtual-cockpit draws it, and the
    // drawing grows to hold it.
    void show_for_editing(std::size_t index, bool on);
    // Hides an open window while the layout editor works under it (a
    // pop-up over the gauges to place); unknown indexes are ignored.
    void hide_for_editing(std::size_t index, bool on);

    // The topmost gauge of a visible window under the point, in that gauge's
    // pixels; nothing where no gauge is.
    std::optional<PanelPoint> at(double x, double y) const;
    // Moves a window's top left to (x, y) of the screen, as a user drags a
    // pop-up; the main window (index 0) and unknown indexes stay put.
    void move_window(std::size_t index, double x, double y);
    // The first instance of a gauge in a visible window, by window order
    // (a gauge of size 0 cannot be clicked, so it is not found).
    const PlacedGauge* find(const std::string& gauge) const;
    // The first window holding an instance of the gauge of a size, shown or not.
    const Window* window_of(const std::string& gauge) const;
    // Whether a window of the panel answers to the ident, and all of them.
    bool has_window(std::uint32_t ident) const { return idents_.count(ident) > 0; }
    const std::set<std::uint32_t>& window_idents() const { return idents_; }

private:
    struct Lookup;
    struct Reuse {};  // the configuration does not fit the old panel's gauges
    Panel(Host& host, PanelConfig config, const PanelOptions& options, const Panel* old);
    void load_background(Window& w, double screen_width);
    void size_window(Window& w, double& units_w, double& units_h, bool diagnose = true);
    void place_gauges(Window& w);
    Lookup& lookup(const GaugeLine& line);
    void report_missing();
    void report_zoom_windows();
    void measure();

    Host& host_;
    PanelConfig config_;
    PanelOptions options_;
    std::vector<std::string> folders_;
    std::vector<Window> windows_;
    std::vector<std::unique_ptr<Lookup>> lookups_;  // in the order of their first line
    std::map<std::string, std::size_t> lookup_index_;
    std::vector<signed char> editing_;  // by window index: 1 shown, -1 hidden for editing, 0 as it is
    std::set<std::uint32_t> idents_;  // of the windows placed
    std::size_t gauge_count_ = 0;  // placed and missing, all windows
    bool bound_named_ = false;  // the gauge bound's diagnostic is given
    // Placed anew from another panel (relayout): its instance of each gauge
    // line, by window and line index in the configuration, while placing.
    bool relaid_ = false;
    std::vector<std::vector<Gauge*>> reused_;
    double screen_width_ = 0, screen_height_ = 0, display_width_ = 0, display_height_ = 0;
};

}  // namespace host::panel
