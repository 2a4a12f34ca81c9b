// config.h - panel configurations in the simulator's own panel.cfg syntax:
// the windows of a panel and the gauges placed in each.
//
//   [Window Titles]
//   Window00=Main panel
//   [Window00]
//   file=background.bmp        // drawn stretched over the window
//   file_1024=background_1024.bmp  // chosen on a screen 1024 wide
//   size_mm=1024,340           // the window's units (one number: height from the bitmap)
//   position=7                 // screen anchor 0..8
//   window_pos=0.0,0.6         // or a place and size in fractions of the screen
//   window_size=1.0,0.4
//   visible=1
//   ident=MAIN_PANEL           // a name or a number: what panel_window_toggle names
//   gauge00=Kestrum!Asi, 20, 30, 115[, 115][, parameter text]
//   [VCockpit01]               // a virtual cockpit's texture sheet
//   size_mm=512,512
//   pixel_size=512,512
//   texture=$Panel_1
//   [fltsim]
//   alias=OtherAircraft\panel  // the panel is another aircraft's
//
// Reading never stops at a bad line: each problem becomes a diagnostic that
// names the file and line, and the rest of the file is read. Reading is a
// pure function of the text and linear in its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::panel {

struct Diagnostic {
    std::string file;
    int line = 0;  // 0: the file as a whole
    std::string message;
    bool warning = false;  // true: noted, but the panel is as the simulator would load it
    bool note = false;  // with warning: something panelhost does not use, said once

    // "file:line: message" (warnings and notes say so).
    std::string text() const;
};

// Text of the file as a diagnostic shows it: control characters and bytes
// that are not UTF-8 written as \xNN, at most kEchoLimit characters.
inline constexpr std::size_t kEchoLimit = 200;
std::string shown(std::string_view text);

// gaugeNN=File!Gauge, x, y[, w[, h]][, parameter], or the older form
// gaugeNN=File, x, y[, ...] naming a file of one gauge.
struct GaugeLine {
    int line = 0;
    int number = 0;  // NN
    std::string file;  // the module path as written (folders, `..`, backslashes), before any extension
    std::string gauge;  // empty when the line names no gauge (no '!')
    double x = 0, y = 0;  // window units
    // Window units; absent: from the gauge's own size. 0 is a gauge that
    // draws nothing (sound, logic, systems): loaded, counted, never drawn.
    std::optional<double> width, height;
    std::string parameter;  // the free text after the height, handed to the gauge as written
    bool named = true;  // false: no '!', the file's first gauge is meant
    // Past a gap in the gauge numbers: the simulator stops reading there,
    // so the line is kept (for editing) but never loaded.
    bool after_gap = false;

    // A width or height of 0 written.
    bool zero_size() const { return (width && *width == 0) || (height && *height == 0); }
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// Screen anchors of position=, as on a keypad seen from above: 0 top left,
// 1 top centre, 2 top right, 3 middle left, 4 centre, 5 middle right,
// 6 bottom left, 7 bottom centre, 8 bottom right.
inline constexpr int kPositionAnchors = 9;

// The simulator's window idents by name, and the number each stands for.
struct NamedIdent {
    const char* name;
    std::uint32_t ident;
};
extern const NamedIdent kNamedIdents[];
extern const std::size_t kNamedIdentCount;
// The ident of the main panel (MAIN_PANEL).
inline constexpr std::uint32_t kMainPanelIdent = 0;

// A pair of numbers of window_pos= or window_size=, fractions of the screen.
struct Fraction {
    double x = 0, y = 0;
    // Only x written: y is 0 for window_pos and, for window_size, follows
    // the window's own proportions.
    bool one_value = false;
};

struct WindowConfig {
    bool virtual_cockpit = false;  // [VCockpitNN] rather than [WindowNN]
    int number = 0;  // NN of the section
    int line = 0;  // of the section header
    std::string title;  // from [Window Titles]
    std::string file;  // background bitmap, relative to the panel's folder; empty: none
    int file_line = 0;
    std::string file_1024;  // the background for a screen 1024 wide
    int file_1024_line = 0;
    double width = 0, height = 0;  // size_mm; height 0 with has_size: from the background
    bool has_size = false;
    int size_line = 0;
    int position = 0;
    bool visible = true;
    std::optional<std::uint32_t> ident;
    std::string ident_name;  // as written, when a name
    std::optional<Rgb> background;  // background_color=
    std::optional<Fraction> window_pos, window_size;
    double size_ratio = 1.0;  // window_size_ratio=
    int zorder = 0;
    // pixel_size= of a virtual cockpit; a height of 0 (one value written)
    // follows the proportions of its size_mm.
    int pixel_width = 0, pixel_height = 0;
    std::string texture;  // texture= of a virtual cockpit
    std::vector<GaugeLine> gauges;  // in gauge number order, those after a gap included
    std::optional<double> alpha_blend;  // alpha_blend=, as written (0 to 1)
    // False when the simulator does not create the window: it has no line
    // in [Window Titles], or its number comes after a gap there. Kept, so
    // that an editor still has its lines, but not placed on the screen.
    bool created = true;
    std::vector<int> refused_gauge_lines;  // gauge lines too malformed to read, by line
};

struct PanelConfig {
    std::string path;
    std::vector<WindowConfig> windows;  // [WindowNN] in number order, then [VCockpitNN]
    std::vector<Diagnostic> diagnostics;  // sorted by line
    std::string alias;  // [fltsim] alias=: the panel folder this one stands for
    int alias_line = 0;

    bool has_errors() const;
};

// Reads the text of a panel.cfg; `path` names it in diagnostics and is
// kept as the panel's path.
PanelConfig parse_panel_config(std::string_view text, const std::string& path);

// Reads the file, following [fltsim] alias= to the panel it names; a file
// that cannot be read gives a configuration without windows and one
// diagnostic.
PanelConfig read_panel_config(const std::string& path);

}  // namespace host::panel
