// The panel.cfg reader: every line form real panel files use read as the
// simulator reads it, and each kind of problem named once, at its line,
// while the rest still loads.
#include <gtest/gtest.h>

#include <functional>

#include "config.h"

namespace {

using host::panel::GaugeLine;
using host::panel::parse_panel_config;
using host::panel::PanelConfig;
using host::panel::WindowConfig;

constexpr const char* kGood = R"(// A panel.
[Window Titles]
Window00=Main panel
window01 = Airspeed   // letter case and blanks do not matter

[WINDOW00]
file=back.bmp
size_mm=1024,340
position=7
visible=1
gauge00=Kestrum!Asi, 20, 28
gauge01=Kestrum!Vsi,275,168,120
gauge02=My Gauges!Clock, 720, 252, 70, 80

[Window01]
size_mm=262, 262
position=1
visible=0
ident=1001
background_color=24,25,27
gauge00=Kestrum!Asi, 6, 6, 250
)";

TEST(PanelConfig, ReadsWindowsAndGauges) {
    PanelConfig c = parse_panel_config(kGood, "panel.cfg");
    // gtest evaluates the streamed message only when the expectation fails, so diagnostics[0] is
    // read only when at least one diagnostic exists.
    EXPECT_TRUE(c.diagnostics.empty()) << c.diagnostics[0].text();
    ASSERT_EQ(c.windows.size(), 2u);
    const auto& main = c.windows[0];
    EXPECT_EQ(main.title, "Main panel");
    EXPECT_EQ(main.file, "back.bmp");
    EXPECT_EQ(main.file_line, 7);
    // size_mm=1024,340 splits into width and height.
    EXPECT_EQ(main.width, 1024);
    EXPECT_EQ(main.height, 340);
    EXPECT_EQ(main.position, 7);
    EXPECT_TRUE(main.visible);
    // The main window has no ident= key, so its optional ident stays empty rather than holding 0.
    EXPECT_FALSE(main.ident);
    ASSERT_EQ(main.gauges.size(), 3u);
    EXPECT_EQ(main.gauges[0].file, "Kestrum");
    EXPECT_EQ(main.gauges[0].gauge, "Asi");
    EXPECT_EQ(main.gauges[0].x, 20);
    EXPECT_EQ(main.gauges[0].y, 28);
    // gauge00 gives only x and y, so width stays absent; absent differs from an explicit 0.
    EXPECT_FALSE(main.gauges[0].width);
    // gauge01 gives three numbers, so the third becomes the width and the height stays absent.
    EXPECT_EQ(*main.gauges[1].width, 120);
    EXPECT_FALSE(main.gauges[1].height);
    // The file is split from the gauge at '!' only.
    EXPECT_EQ(main.gauges[2].file, "My Gauges");
    // gauge02 gives all four numbers; its line is the 13th of the text, counted from the opening
    // comment.
    EXPECT_EQ(*main.gauges[2].height, 80);
    EXPECT_EQ(main.gauges[2].line, 13);
    const auto& popup = c.windows[1];
    EXPECT_EQ(popup.title, "Airspeed");
    EXPECT_FALSE(popup.visible);
    // ident=1001 is read as a number, not as one of the named idents.
    EXPECT_EQ(*popup.ident, 1001u);
    ASSERT_TRUE(popup.background);
    // background_color=24,25,27 is read in R,G,B order, so g takes the middle value.
    EXPECT_EQ(popup.background->g, 25);
}

// gauge01 comes before gauge00 in the text, yet the gauges are ordered by their numbers.
TEST(PanelConfig, GaugesFollowTheirNumbersNotTheirLines) {
    PanelConfig c = parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=100,100\n"
                                       "gauge01=K!B, 1, 1\ngauge00=K!A, 0, 0\n",
                                       "p.cfg");
    EXPECT_TRUE(c.diagnostics.empty());
    ASSERT_EQ(c.windows[0].gauges.size(), 2u);
    EXPECT_EQ(c.windows[0].gauges[0].gauge, "A");
    EXPECT_EQ(c.windows[0].gauges[1].gauge, "B");
}

// Every form of a gauge line, each read without a word.
TEST(PanelConfig, GaugeLineForms) {
    // One gauge value and the fields it must give; named is false only for the older form with no
    // '!'.
    struct Case {
        const char* value;
        const char* file;
        const char* gauge;
        double x, y;
        std::optional<double> w, h;
        const char* parameter;
        // Defaults to true, so only the cases without '!' need to state it.
        bool named = true;
    } cases[] = {
        {"Kestrum!Asi, 20, 30", "Kestrum", "Asi", 20, 30, {}, {}, ""},
        {"Kestrum!Asi,20,30,115,120", "Kestrum", "Asi", 20, 30, 115, 120, ""},
        // A sixth field is free text for the gauge, commas and all.
        {"Config!Lights, 0, 0, 10, 10, LIGHT_NAV", "Config", "Lights", 0, 0, 10, 10, "LIGHT_NAV"},
        {"Fuel!Gauge, 5, 6, 40, 40, left,right tank", "Fuel", "Gauge", 5, 6, 40, 40, "left,right tank"},
        // Empty fields are absent; a trailing comma ends nothing.
        {"Config!Keystrokes, 0,0,", "Config", "Keystrokes", 0, 0, {}, {}, ""},
        {"Kestrum!Asi, 20, 30,,", "Kestrum", "Asi", 20, 30, {}, {}, ""},
        {"Kestrum!Asi, 20, 30, , 90", "Kestrum", "Asi", 20, 30, {}, 90, ""},
        {"Kestrum!Asi, 20, 30, 115,", "Kestrum", "Asi", 20, 30, 115, {}, ""},
        {"Kestrum!Asi, 20, 30,,,PARAM", "Kestrum", "Asi", 20, 30, {}, {}, "PARAM"},
        // Decimal positions and sizes.
        {"Kestrum!Asi, 20.5, 30.25, 115.75", "Kestrum", "Asi", 20.5, 30.25, 115.75, {}, ""},
        // Module paths: folders, `..`, backslashes, dotted names.
        {"Dir\\File!Gauge, 1, 2", "Dir\\File", "Gauge", 1, 2, {}, {}, ""},
        {"..\\Dir\\File!Gauge, 1, 2", "..\\Dir\\File", "Gauge", 1, 2, {}, {}, ""},
        {"Some.Name.v1!G, 1, 2", "Some.Name.v1", "G", 1, 2, {}, {}, ""},
        // No position at all: an invisible gauge at the corner.
        {"Sound!Engine", "Sound", "Engine", 0, 0, {}, {}, ""},
        {"  Kestrum ! Asi ,20 ,30  ", "Kestrum", "Asi", 20, 30, {}, {}, ""},
        // A size of 0: a gauge that draws nothing (sound, logic, systems).
        {"Sound!Engine, 0, 0, 0, 0", "Sound", "Engine", 0, 0, 0, 0, ""},
        {"Logic!Bus, 0, 0, 0", "Logic", "Bus", 0, 0, 0, {}, ""},
        // No '!': the older form, a file of one gauge.
        {"Schweizer.Compass,0,165", "Schweizer.Compass", "", 0, 165, {}, {}, "", false},
        {"Minicontrols, 0, 0", "Minicontrols", "", 0, 0, {}, {}, "", false},
        {"Kestrum, 20, 28, 115", "Kestrum", "", 20, 28, 115, {}, "", false},
    };
    for (const Case& c : cases) {
        // Each value becomes the only gauge of a minimal one-window panel, so any diagnostic can
        // only come from that value.
        std::string text = std::string("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=100,100\ngauge00=") + c.value + "\n";
        PanelConfig p = parse_panel_config(text, "p.cfg");
        EXPECT_TRUE(p.diagnostics.empty()) << c.value << ": " << p.diagnostics[0].text();
        ASSERT_EQ(p.windows[0].gauges.size(), 1u) << c.value;
        const GaugeLine& g = p.windows[0].gauges[0];
        EXPECT_EQ(g.file, c.file) << c.value;
        EXPECT_EQ(g.gauge, c.gauge) << c.value;
        EXPECT_EQ(g.x, c.x) << c.value;
        EXPECT_EQ(g.y, c.y) << c.value;
        // Optionals compare presence as well as value: {} expects absence, while "Sound!Engine, 0,
        // 0, 0, 0" expects a width that is present and 0.
        EXPECT_EQ(g.width, c.w) << c.value;
        EXPECT_EQ(g.height, c.h) << c.value;
        EXPECT_EQ(g.parameter, c.parameter) << c.value;
        EXPECT_EQ(g.named, c.named) << c.value;
        // gauge00 is the first number, so no numbering gap can come before it.
        EXPECT_FALSE(g.after_gap) << c.value;
    }
}

// Every key of a window, each read without an error.
TEST(PanelConfig, WindowKeyForms) {
    struct Case {
        const char* lines;
        // A predicate over the window that was read, because each key sets a different field.
        std::function<bool(const WindowConfig&)> holds;
    } cases[] = {
        {"size_mm=1280", [](const WindowConfig& w) { return w.has_size && w.width == 1280 && w.height == 0; }},
        {"size_mm=640.5, 480", [](const WindowConfig& w) { return w.width == 640.5 && w.height == 480; }},
        {"window_pos=0.0,0.765", [](const WindowConfig& w) { return w.window_pos && w.window_pos->y == 0.765; }},
        {"window_size=1.000,0.235",
         [](const WindowConfig& w) { return w.window_size && w.window_size->x == 1 && w.window_size->y == 0.235; }},
        {"window_size_ratio=1.25", [](const WindowConfig& w) { return w.size_ratio == 1.25; }},
        {"windowsize_ratio=0.5", [](const WindowConfig& w) { return w.size_ratio == 0.5; }},
        {"zorder=3", [](const WindowConfig& w) { return w.zorder == 3; }},
        {"ident=10231", [](const WindowConfig& w) { return w.ident == 10231u && w.ident_name.empty(); }},
        {"ident=MAIN_PANEL", [](const WindowConfig& w) { return w.ident == 0u && w.ident_name == "MAIN_PANEL"; }},
        {"ident=gps_panel", [](const WindowConfig& w) { return w.ident == 225u && w.ident_name == "GPS_PANEL"; }},
        {"ident=RADIO_STACK_PANEL", [](const WindowConfig& w) { return w.ident == 50u; }},
        {"ident=MINIPANEL", [](const WindowConfig& w) { return w.ident.has_value(); }},
        {"file_1024=panel_1024.bmp", [](const WindowConfig& w) { return w.file_1024 == "panel_1024.bmp" && w.file_1024_line == 5; }},
        {"file=Panel Day.BMP", [](const WindowConfig& w) { return w.file == "Panel Day.BMP"; }},
        {"background_color=0,0,0", [](const WindowConfig& w) { return w.background && w.background->r == 0; }},
        // One number: the second is left to the window's proportions (size)
        // or the top of the screen (place).
        {"window_size=0.32",
         [](const WindowConfig& w) { return w.window_size && w.window_size->x == 0.32 && w.window_size->one_value; }},
        {"window_pos=0.5",
         [](const WindowConfig& w) { return w.window_pos && w.window_pos->x == 0.5 && w.window_pos->y == 0 && w.window_pos->one_value; }},
        {"window_pos=0.5, 0.25", [](const WindowConfig& w) { return w.window_pos && !w.window_pos->one_value; }},
        {"alpha_blend=0.4", [](const WindowConfig& w) { return w.alpha_blend == 0.4; }},
        {"position=8\nvisible=0", [](const WindowConfig& w) { return w.position == 8 && !w.visible; }},
    };
    for (const Case& c : cases) {
        std::string text = std::string("[Window Titles]\nWindow00=M\n[Window00]\ngauge00=K!A,0,0\n") + c.lines + "\n";
        PanelConfig p = parse_panel_config(text, "p.cfg");
        // Only errors fail here: a one-number window_pos or window_size and a black background are
        // allowed to give warnings.
        EXPECT_FALSE(p.has_errors()) << c.lines << ": " << p.diagnostics[0].text();
        ASSERT_EQ(p.windows.size(), 1u) << c.lines;
        EXPECT_TRUE(c.holds(p.windows[0])) << c.lines;
    }
}

TEST(PanelConfig, VirtualCockpitsAreWindowsOfTheirOwn) {
    // VCockpit sections are read as windows of their own, and they need no line in [Window
    // Titles].
    PanelConfig p = parse_panel_config("[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=100,100\n"
                                       "[VCockpit01]\nsize_mm=512,512\npixel_size=1024,1024\ntexture=$Panel_1\n"
                                       "background_color=0,0,0\ngauge00=Kestrum!Asi, 10, 10, 200, 200\n"
                                       "[VCockpit02]\nsize_mm=256,128\npixel_size=1024\ntexture=$Panel_2\n",
                                       "p.cfg");
    // The black background and the one-number pixel_size are read, each
    // with a word on what panelhost makes of it.
    ASSERT_EQ(p.diagnostics.size(), 2u);
    // Both diagnostics are warnings, so the panel still counts as free of errors.
    EXPECT_FALSE(p.has_errors());
    EXPECT_NE(p.diagnostics[0].message.find("background_color=0,0,0: black is not drawn"), std::string::npos);
    EXPECT_NE(p.diagnostics[1].message.find("pixel_size=1024 gives one number"), std::string::npos);
    ASSERT_EQ(p.windows.size(), 3u);
    // Windows are kept in the order they are read, so index 1 is [VCockpit01], after [Window00].
    const WindowConfig& vc = p.windows[1];
    EXPECT_TRUE(vc.virtual_cockpit);
    // The number comes from the section name.
    EXPECT_EQ(vc.number, 1);
    // pixel_size=1024,1024 gives the sheet's width in pixels, which is separate from size_mm.
    EXPECT_EQ(vc.pixel_width, 1024);
    EXPECT_EQ(vc.texture, "$Panel_1");
    ASSERT_EQ(vc.gauges.size(), 1u);
    EXPECT_EQ(p.windows[2].number, 2);
    EXPECT_EQ(p.windows[2].pixel_width, 1024);
    // With one number the record keeps height 0 and leaves it to size_mm's 256:128 proportions.
    EXPECT_EQ(p.windows[2].pixel_height, 0);  // from size_mm's proportions
}

// Line ends, a byte order mark and both kinds of comment: the same panel.
TEST(PanelConfig, LineEndsAndCommentsOfEveryEditor) {
    const std::string lf = "; written by a tool\n[Window Titles]\nWindow00=Main // the panel\n\n[Window00]\n"
                           "size_mm=640,480\n;gauge00=Old!Gauge,0,0\ngauge00=Kestrum!Asi,1,2 // airspeed\n";
    // Builds the same text with every '\n' replaced by the given line end.
    auto with = [&](const std::string& end) {
        std::string s;
        for (char c : lf) s += c == '\n' ? end : std::string(1, c);
        return s;
    };
    // Four variants: LF, CRLF, CR alone, and a UTF-8 byte order mark before CRLF.
    for (const std::string& text : {lf, with("\r\n"), with("\r"), "\xEF\xBB\xBF" + with("\r\n")}) {
        PanelConfig p = parse_panel_config(text, "p.cfg");
        EXPECT_TRUE(p.diagnostics.empty()) << p.diagnostics[0].text();
        ASSERT_EQ(p.windows.size(), 1u);
        // The title comes without its trailing "// the panel" comment.
        EXPECT_EQ(p.windows[0].title, "Main");
        ASSERT_EQ(p.windows[0].gauges.size(), 1u);
        EXPECT_EQ(p.windows[0].gauges[0].line, 8);
        // y is read as 2 with the trailing "// airspeed" cut off.
        EXPECT_EQ(p.windows[0].gauges[0].y, 2);
    }
}

// What panelhost does not use is a note, said once however often it comes.
TEST(PanelConfig, WhatIsNotUsedIsNotedOnce) {
    PanelConfig p = parse_panel_config("[Window Titles]\nWindow00=M\nWindow01=N\n"
                                       "[Window00]\nsize_mm=10,10\nnomenu=1\ntransparent=0\n"
                                       "[Window01]\nsize_mm=10,10\nnomenu=1\nchild_3d=1\n"
                                       "render_3d_window=0\nsizeable=1\nfile_1024_night=n.bmp\n"
                                       "[Views]\nVIEW_FORWARD_DIR=10,0,0\n[Default View]\nX=0\nY=0\n"
                                       "[Color]\nDay=255,255,255\n[VCockpit01]\nsize_mm=8,8\nnomenu=1\n",
                                       "p.cfg");
    // Unused keys and sections never count as errors.
    EXPECT_FALSE(p.has_errors());
    int nomenu = 0;
    for (const auto& d : p.diagnostics) {
        // Every diagnostic here is a note, neither a warning nor an error.
        EXPECT_TRUE(d.note) << d.text();
        if (d.message.find("nomenu=") != std::string::npos) {
            ++nomenu;
            EXPECT_EQ(d.line, 6);
            EXPECT_NE(d.message.find("also on lines 10, 24"), std::string::npos) << d.message;
        }
    }
    // Three nomenu= lines give one note, at the first line, which names the others.
    EXPECT_EQ(nomenu, 1);
    // transparent, nomenu, child_3d, render_3d_window, sizeable,
    // file_1024_night, [Views], [Default View], [Color].
    EXPECT_EQ(p.diagnostics.size(), 9u);
    EXPECT_EQ(p.diagnostics[0].text(), "p.cfg:6: note: nomenu= is not used by panelhost (also on lines 10, 24)");
}

TEST(PanelConfig, AnAliasNamesAnotherPanel) {
    PanelConfig p = parse_panel_config("[fltsim]\r\nalias=Other Plane\\panel\r\n", "p.cfg");
    EXPECT_FALSE(p.has_errors());
    EXPECT_EQ(p.alias, "Other Plane\\panel");
    EXPECT_EQ(p.alias_line, 2);
    // An alias with no windows is not an error, unlike a file with no window sections at all.
    EXPECT_TRUE(p.windows.empty());
}

// Each problem once, at the line that holds it, saying what to do; the
// lines around it still count.
TEST(PanelConfig, BadLinesAreNamedAndTheRestLoads) {
    // line is the bad line, message is text its diagnostic must contain, and warning says whether
    // the diagnostic is a warning or an error.
    struct Case {
        const char* line;  // placed as line 5 of a window section
        const char* message;
        bool warning;
    } cases[] = {
        {"gauge01=, 20, 30", "no module file", false},
        {"gauge01=Kestrum!Asi, 20, thirty", "y 'thirty' is not a number", false},
        {"gauge01=Kestrum!Asi, 20, 30, -1", "width -1 is below 0", false},
        {"gauge01=Kestrum!Asi, 20, 30, 10, -1", "height -1 is below 0", false},
        {"gauge01=Kestrum!Asi, 20, 30, 1e300", "width 1e300 is above 1000000", false},
        {"gauge01=!Asi, 20, 30", "no module file", false},
        {"gauge01=Kestrum!, 20, 30", "no gauge name", false},
        {"gauge01=Kestrum!Asi, 20", "gives x but no y: the simulator places it at 0 there", true},
        {"size_mm=0,10", "malformed size_mm=0,10: 0 is not above 0", false},
        {"size_mm=10,20,30", "malformed size_mm=10,20,30", false},
        {"position=9", "malformed position=9: 9 is above 8", false},
        {"position=2.5", "2.5 is not a whole number from 0 to 8", false},
        {"position=-1", "-1 is below 0", false},
        {"visible=yes", "expected 0 or 1", false},
        {"ident=-4", "malformed ident=-4", false},
        {"ident=COCKPIT_THING", "neither a number nor a name the simulator knows", true},
        {"window_pos=0.5", "window_pos=0.5 gives one number: read as the x, the window's top at the top", true},
        {"window_size=0.3", "window_size=0.3 gives one number: read as the width, the height keeping", true},
        {"window_pos=a,b,c", "expected X[,Y] as fractions of the screen", false},
        {"window_size=1,0", "malformed window_size=1,0: 0 is not above 0", false},
        {"window_pos=0.5,17", "17 is above 16", false},
        {"window_pos=-16.5,0", "-16.5 is below -16", false},
        {"window_size_ratio=0", "0 is not above 0", false},
        {"pixel_size=512,512", "pixel_size= belongs to a [VCockpitNN] texture sheet: the simulator ignores it", true},
        {"texture=$Panel_1", "texture= belongs to a [VCockpitNN]", true},
        {"alpha_blend=2", "malformed alpha_blend=2: 2 is above 1", false},
        {"alpha_blend=0.5", "alpha_blend= is not applied", true},
        {"background_color=0,0,0", "background_color=0,0,0: black is not drawn", true},
        {"zorder=top", "'top' is not a whole number", false},
        {"zorder=1e7", "1e7 is above 1000000", false},
        {"background_color=1,2", "expected R,G,B", false},
        {"background_color=1,2,256", "256 is above 255", false},
        {"background_color=1,2,nan", "'nan' is not a whole number", false},
        {"file=", "expected the name of a bitmap", false},
        {"visable=1", "unknown key visable=: the simulator ignores it (a misspelt key?)", true},
        {"no equals sign here", "expected KEY=VALUE", false},
        {"=3", "expected KEY=VALUE", false},
        {"gauge00=Kestrum!Vsi, 1, 1", "a second gauge00= (first on line 4): the simulator uses the first", true},
        {"gauge02=Kestrum!Vsi, 1, 1", "gauge02 follows gauge00", false},
        {"[Window00", "malformed section header", false},
        {"[Panel Extras]", "unknown section [Panel Extras]", true},
    };
    for (const Case& c : cases) {
        // A good line after the bad one, of another key.
        bool position_case = std::string(c.line).rfind("position", 0) == 0;
        std::string text = std::string("[Window Titles]\nWindow00=Main\n[Window00]\ngauge00=Kestrum!Vsi, 0, 0\n") + c.line +
                           (position_case ? "\nvisible=0\n" : "\nposition=3\n");
        PanelConfig p = parse_panel_config(text, "dir/panel.cfg");
        // Exactly one diagnostic, so neither the gauge00 before the bad line nor the line after it
        // adds another.
        ASSERT_EQ(p.diagnostics.size(), 1u) << c.line << " -> " << p.diagnostics[1].text();
        const auto& d = p.diagnostics[0];
        EXPECT_EQ(d.warning, c.warning) << c.line;
        EXPECT_EQ(d.file, "dir/panel.cfg");
        EXPECT_EQ(d.line, 5) << c.line;
        EXPECT_NE(d.message.find(c.message), std::string::npos) << c.line << " -> " << d.message;
        // text() begins with "file:line: ".
        EXPECT_EQ(d.text().rfind("dir/panel.cfg:5: ", 0), 0u) << d.text();
        ASSERT_EQ(p.windows.size(), 1u) << c.line;
        // After a broken or unknown header the rest of that section is skipped, so the following
        // line cannot be checked.
        bool skipped = c.line[0] == '[';  // the lines after a bad header are skipped with it
        if (!skipped) {
            if (position_case)
                EXPECT_FALSE(p.windows[0].visible) << c.line;
            else
                EXPECT_EQ(p.windows[0].position, 3) << c.line;
        }
        // gauge00 stays loaded whatever is wrong on the line after it.
        EXPECT_EQ(p.windows[0].gauges.front().gauge, "Vsi") << c.line;
    }
}

// One bad gauge line is one problem: the numbers after it are not a gap.
TEST(PanelConfig, NoCascadeFromOneBadLine) {
    PanelConfig p = parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=10,10\n"
                                       "gauge00=K!A,0,0\ngauge01=K!B,zero,0\ngauge02=K!C,0,0\ngauge03=K!D,0,0\n",
                                       "p.cfg");
    // The refused gauge01 still counts as a number, so gauge02 is not reported as following
    // gauge00.
    ASSERT_EQ(p.diagnostics.size(), 1u) << p.diagnostics[1].text();
    EXPECT_EQ(p.diagnostics[0].line, 6);
    // A, C and D are kept; B is refused.
    EXPECT_EQ(p.windows[0].gauges.size(), 3u);
    // gauges[2] is gauge03 (D): no gap comes before it.
    EXPECT_FALSE(p.windows[0].gauges[2].after_gap);
    // The refused line is kept by its line, for the summary.
    EXPECT_EQ(p.windows[0].refused_gauge_lines, std::vector<int>{6});
}

TEST(PanelConfig, FileLevelProblems) {
    struct Case {
        const char* text;
        int line;
        const char* message;
        bool warning;
    } cases[] = {
        {"gauge00=K!A, 0, 0\n[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,1\n", 1,
         "stands before any section: put it under the [WindowNN] it belongs to", false},
        {"[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,1\n[Window02]\nsize_mm=1,1\n", 5,
         "[Window02] has no Window02= line in [Window Titles]: the simulator does not load it; add the line", false},
        {"[Window Titles]\nWindow00=M\nWindow01=Lost\n[Window00]\nsize_mm=1,1\n", 3,
         "Window01 has a title but no [Window01] section", false},
        {"[Window Titles]\nWindow00=M\nWindow02=N\n[Window00]\nsize_mm=1,1\n[Window02]\nsize_mm=1,1\n", 3,
         "Window02 follows Window00: the simulator stops creating windows at the first missing number", false},
        {"[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,1\n[Window00]\nsize_mm=2,2\n", 5,
         "a second [Window00] (first on line 3)", true},
        {"[Window Titles]\nWindow00=M\n[Window Titles]\nWindow00=N\n[Window00]\nsize_mm=1,1\n", 3,
         "a second [Window Titles]", true},
        {"[Window Titles]\nWindow00=M\nTitle=x\n[Window00]\nsize_mm=1,1\n", 3, "names no window", true},
        {"[fltsim]\nalias=\n[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,1\n", 2, "alias= names no panel folder", false},
        {"// nothing\n", 0, "no [WindowNN] or [VCockpitNN] section: this is not a panel configuration", false},
        {"[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,1\n[VCockpit01]\npixel_size=16385,10\n", 6,
         "16385 is above 16384", false},
    };
    // Each text gives exactly one diagnostic. has_errors() holds exactly when that diagnostic is
    // not a warning.
    for (const Case& c : cases) {
        PanelConfig p = parse_panel_config(c.text, "p.cfg");
        ASSERT_EQ(p.diagnostics.size(), 1u) << c.text << " -> " << p.diagnostics[1].text();
        EXPECT_EQ(p.diagnostics[0].line, c.line) << c.text;
        EXPECT_EQ(p.diagnostics[0].warning, c.warning) << c.text;
        EXPECT_NE(p.diagnostics[0].message.find(c.message), std::string::npos) << p.diagnostics[0].message;
        EXPECT_EQ(p.has_errors(), !c.warning);
    }
    // The first of two equal windows is the one kept.
    PanelConfig p = parse_panel_config(cases[4].text, "p.cfg");
    ASSERT_EQ(p.windows.size(), 1u);
    EXPECT_EQ(p.windows[0].width, 1);
}

// The simulator stops at the first missing number: the windows and gauge
// lines after a gap are kept in the records but marked as never loaded, as
// is a window without a title line.
TEST(PanelConfig, NumberingGapsStopTheSimulatorThere) {
    PanelConfig p = parse_panel_config("[Window Titles]\nWindow00=M\nWindow01=A\nWindow03=C\nWindow04=D\n"
                                       "[Window00]\nsize_mm=1,1\ngauge00=K!A,0,0\ngauge01=K!B,0,0\ngauge03=K!D,0,0\n"
                                       "gauge04=K!E,0,0\n"
                                       "[Window01]\nsize_mm=1,1\n[Window03]\nsize_mm=1,1\n[Window04]\nsize_mm=1,1\n"
                                       "[Window05]\nsize_mm=1,1\n",
                                       "p.cfg");
    // One diagnostic for each gap and one for the untitled window: Window04 and gauge04, which
    // come after the gaps, add none of their own.
    ASSERT_EQ(p.diagnostics.size(), 3u);
    EXPECT_EQ(p.diagnostics[0].line, 4);  // Window03 follows Window01
    EXPECT_NE(p.diagnostics[0].message.find("this window and those after it are not created"), std::string::npos);
    EXPECT_EQ(p.diagnostics[1].line, 10);  // gauge03 follows gauge01
    EXPECT_NE(p.diagnostics[1].message.find("this gauge and those after it are not loaded"), std::string::npos);
    EXPECT_EQ(p.diagnostics[2].line, 18);  // [Window05] has no title
    ASSERT_EQ(p.windows.size(), 5u);
    std::vector<bool> created;
    for (const WindowConfig& w : p.windows) created.push_back(w.created);
    // 00 and 01 are created. 03 and 04 come after the gap, and 05 has no title line.
    EXPECT_EQ(created, (std::vector<bool>{true, true, false, false, false}));
    std::vector<bool> after_gap;
    for (const GaugeLine& g : p.windows[0].gauges) after_gap.push_back(g.after_gap);
    // gauge00 and gauge01 load; gauge03 and gauge04 come after the gap.
    EXPECT_EQ(after_gap, (std::vector<bool>{false, false, true, true}));
    // Their lines stay as they were read.
    EXPECT_EQ(p.windows[0].gauges[3].line, 11);
    EXPECT_EQ(p.windows[3].line, 16);
}

TEST(PanelConfig, DiagnosticsAreSortedByLine) {
    // The missing title is found at the end of the file but belongs to an
    // earlier line than the bad gauge.
    PanelConfig p = parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,1\n[Window01]\n"
                                       "gauge00=K!A,x,0\nnomenu=1\n",
                                       "p.cfg");
    // All three diagnostics come out ordered by line, even though the missing title is found only
    // once the whole file is read.
    ASSERT_EQ(p.diagnostics.size(), 3u);
    EXPECT_EQ(p.diagnostics[0].line, 5);
    EXPECT_EQ(p.diagnostics[1].line, 6);
    EXPECT_EQ(p.diagnostics[2].line, 7);
}

// Echoed text never carries a control character or a broken byte to the
// terminal, and never more than 200 characters of a line.
TEST(PanelConfig, EchoedTextIsEscapedAndBounded) {
    // value is the raw text and shown is what a diagnostic echoes. Control bytes and bytes that
    // are not UTF-8 appear as \xHH in upper-case hex, while valid UTF-8 stays as it is.
    struct Case {
        std::string value;
        std::string shown;
    } cases[] = {
        {"a\tb", "a\\x09b"},
        {std::string("a\x1b[31mred", 9), "a\\x1B[31mred"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},  // UTF-8 stays
        {"caf\xE9", "caf\\xE9"},  // Latin-1 does not
        {"\xC0\xAF", "\\xC0\\xAF"},  // an overlong form
        {std::string(250, 'x'), std::string(200, 'x') + "..."},
        {std::string(150, 'x') + std::string(100, '\x01'), std::string(150, 'x') + [] {
             // In the last case the 200-character limit counts input characters: 150 'x' plus 50
             // bytes of \x01, each shown as four characters, then "...".
             std::string s;
             for (int i = 0; i < 50; ++i) s += "\\x01";
             return s + "...";
         }()},
    };
    for (const Case& c : cases) EXPECT_EQ(host::panel::shown(c.value), c.shown) << c.value;
    // A bell byte followed by 300 nines on a position= line: the echo must escape the bell and
    // stay under 300 characters.
    PanelConfig p = parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,1\nposition=\x07" +
                                           std::string(300, '9') + "\n",
                                       "p.cfg");
    ASSERT_EQ(p.diagnostics.size(), 1u);
    EXPECT_NE(p.diagnostics[0].message.find("position=\\x07999"), std::string::npos) << p.diagnostics[0].message;
    EXPECT_LT(p.diagnostics[0].message.size(), 300u);
}

// A module path of 80,000 components is read as any other (the reader
// makes one pass over a line).
TEST(PanelConfig, AVeryLongModulePath) {
    // 40,000 copies of "a\..\" make 200,000 characters and 80,000 components.
    std::string path;
    for (int i = 0; i < 40000; ++i) path += "a\\..\\";
    PanelConfig p = parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1,1\ngauge00=" + path + "K!A,1,2\n",
                                       "p.cfg");
    EXPECT_TRUE(p.diagnostics.empty());
    ASSERT_EQ(p.windows[0].gauges.size(), 1u);
    // The file keeps the path exactly as written plus the final "K"; the ".." parts are not
    // resolved.
    EXPECT_EQ(p.windows[0].gauges[0].file.size(), path.size() + 1);
}

TEST(PanelConfig, AFileThatCannotBeRead) {
    // An unreadable file gives a single diagnostic with no line number in its text, and no
    // windows.
    PanelConfig p = host::panel::read_panel_config("/nonexistent/panel.cfg");
    ASSERT_EQ(p.diagnostics.size(), 1u);
    EXPECT_EQ(p.diagnostics[0].text(), "/nonexistent/panel.cfg: no such file");
    EXPECT_TRUE(p.windows.empty());
}

}  // namespace
