// A panel placed on a host with the built modules: gauge sizes, the screen
// as the simulator lays it out, windows and their idents, clicks at screen
// coordinates, shared module state, gauge files found only inside the
// panel and module folders, backgrounds in every BMP form, and what cannot
// be loaded kept in its place and named once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "background.h"
#include "bmp_forms.h"
#include "decoded_bitmaps.h"
#include "config.h"
#include "modules.h"
#include "panel.h"

namespace {

namespace fs = std::filesystem;
using host::panel::MissingKind;
using host::panel::Panel;
using host::panel::PanelOptions;

// The diagnostics but the warnings about zoom windows the panel lacks,
// which a test panel of a few gauges and no pop-ups always draws.
std::vector<host::panel::Diagnostic> problems(const Panel& p) {
    std::vector<host::panel::Diagnostic> out;
    for (const auto& d : p.diagnostics())
        if (d.message.find("from its zoom area") == std::string::npos) out.push_back(d);
    return out;
}

PanelOptions options(const std::string& resources = RESOURCES_DIR) {
    PanelOptions o;
    o.module_dir = GAUGE_DIR;
    o.resources = resources;
    return o;
}

// A folder of its own for one test, removed after it.
struct TempDir {
    fs::path path;
    // The process's id in the name: two builds' suites may run at once.
    explicit TempDir(const std::string& name)
        : path(fs::temp_directory_path() / ("panel_test_" + name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path file(const std::string& relative, const std::string& text = "") const {
        fs::path p = path / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    fs::path bmp(const std::string& relative, const bmp_forms::Form& form) const {
        auto bytes = bmp_forms::file(form);
        fs::path p = file(relative);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    void module(const std::string& name, const std::string& relative) const {
        fs::path p = path / relative;
        fs::create_directories(p.parent_path());
        fs::copy_file(testing_support::module_path(name), p, fs::copy_options::overwrite_existing);
    }
};

constexpr const char* kPanel = R"([Window Titles]
Window00=Main
Window01=Airspeed
[Window00]
size_mm=1000,400
gauge00=Kestrum!Asi, 10, 20
gauge01=Kestrum!Asi, 200, 20, 230
gauge02=Kestrum!hsi, 500, 20, 120, 60
gauge03=kestrum!Nope, 0, 0
gauge04=Missing!Asi, 0, 0
[Window01]
size_mm=300,300
position=8
visible=0
ident=1001
gauge00=Kestrum!Asi, 0, 0, 300
)";

TEST(Panel, PlacesGaugesAtTheirSizes) {
    host::Host h;
    Panel p(h, host::panel::parse_panel_config(kPanel, "p.cfg"), options());
    ASSERT_EQ(p.windows().size(), 2u);
    const auto& g = p.windows()[0].gauges;
    ASSERT_EQ(g.size(), 3u);
    // No size: the gauge's own 115 mm, in the window's units, its
    // background's proportions kept.
    EXPECT_EQ(g[0].width, 115);
    EXPECT_EQ(g[0].height, 115);
    EXPECT_EQ(g[1].width, 230);
    EXPECT_EQ(g[1].height, 230);
    EXPECT_EQ(g[2].width, 120);
    EXPECT_EQ(g[2].height, 60);  // both given: stretched
    EXPECT_DOUBLE_EQ(g[1].scale_x(), 302.0 / 230);
    // The pop-up stands at its anchor: bottom right.
    EXPECT_EQ(p.windows()[1].x, 700);
    EXPECT_EQ(p.windows()[1].y, 100);
    EXPECT_EQ(p.screen_width(), 1000);
}

TEST(Panel, WhatCannotLoadIsKeptInItsPlaceAndNamedOnce) {
    host::Host h;
    Panel p(h, host::panel::parse_panel_config(std::string(kPanel) + "gauge01=Missing!Vsi, 0, 0\n", "p.cfg"), options());
    auto d = problems(p);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].line, 9);
    // A module file written in another letter case is found, as on the
    // simulator's file system: gauge03's "kestrum" loaded the module.
    EXPECT_NE(d[0].message.find("Kestrum.so has no gauge named Nope (it has Vsi, Asi,"), std::string::npos) << d[0].message;
    // One missing module, two lines: one diagnostic, at the first.
    EXPECT_EQ(d[1].line, 10);
    EXPECT_NE(d[1].message.find("module Missing (Missing.so) not found in"), std::string::npos) << d[1].message;
    EXPECT_NE(d[1].message.find("add the folder that holds it with --modules DIR (also line 17)"), std::string::npos)
        << d[1].message;
    const auto& missing = p.windows()[0].missing;
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].kind, MissingKind::kGaugeNotInModule);
    EXPECT_EQ(missing[1].kind, MissingKind::kModuleNotFound);
    EXPECT_EQ(missing[1].module, "Missing.so");
    EXPECT_FALSE(missing[1].sized);
    EXPECT_EQ(missing[1].width, host::panel::kUnsizedGaugeUnits);
    EXPECT_EQ(p.windows()[1].missing.size(), 1u);
}

TEST(Panel, AMissingBitmapIsNamedAndTheOtherGaugesLoad) {
    TempDir dir("resources");
    // Only the Vsi's two bitmaps: the Asi cannot be drawn.
    for (const char* id : {"256", "257"})
        fs::copy_file(std::string(RESOURCES_DIR) + "/kestrum/" + id + ".bmp", dir.file("kestrum/" + std::string(id) + ".bmp"),
                      fs::copy_options::overwrite_existing);
    host::Host h;
    Panel p(h,
            host::panel::parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=400,200\n"
                                            "gauge00=Kestrum!Asi, 0, 0\ngauge01=Kestrum!Vsi, 150, 0\n",
                                            "p.cfg"),
            options(dir.path.string()));
    ASSERT_EQ(problems(p).size(), 1u);
    EXPECT_EQ(problems(p)[0].line, 5);
    EXPECT_NE(problems(p)[0].message.find("bitmap 272 is missing"), std::string::npos) << problems(p)[0].message;
    ASSERT_EQ(p.windows()[0].gauges.size(), 1u);
    EXPECT_STREQ(p.windows()[0].gauges[0].gauge->header()->name, "Vsi");
}

// A background problem is named at its file= line, once: the window still
// gets a size without a second complaint.
TEST(Panel, ABackgroundThatCannotBeReadIsNamedAtItsFileLine) {
    TempDir dir("background");
    dir.file("bad.bmp", "not a bitmap");
    dir.file("ok.png", "\x89PNG\r\n\x1a\n");
    auto config = host::panel::parse_panel_config("[Window Titles]\nWindow00=M\nWindow01=N\n[Window00]\nsize_mm=10,10\n"
                                                  "file=bad.bmp\n[Window01]\nfile=none.bmp\n",
                                                  (dir.path / "panel.cfg").string());
    host::Host h;
    Panel p(h, std::move(config), options());
    ASSERT_EQ(p.diagnostics().size(), 2u);
    EXPECT_EQ(p.diagnostics()[0].line, 6);
    EXPECT_NE(p.diagnostics()[0].message.find("background bad.bmp"), std::string::npos) << p.diagnostics()[0].message;
    EXPECT_NE(p.diagnostics()[0].message.find("save it as a BMP"), std::string::npos) << p.diagnostics()[0].message;
    EXPECT_EQ(p.diagnostics()[1].line, 8);
    EXPECT_NE(p.diagnostics()[1].message.find("background none.bmp not found in"), std::string::npos);
    EXPECT_EQ(p.windows()[1].width, 1024);
}

// A bitmap beside the panel's folder is not read, and is said to lie outside.
TEST(Panel, ABackgroundOutsideThePanelFolderIsNotRead) {
    TempDir dir("background_outside");
    dir.file("../panel_test_outside.bmp", "BM");
    host::Host h;
    Panel outside(h,
                  host::panel::parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=10,10\n"
                                                  "file=..\\panel_test_outside.bmp\n",
                                                  (dir.path / "panel.cfg").string()),
                  options());
    ASSERT_EQ(outside.diagnostics().size(), 1u);
    EXPECT_NE(outside.diagnostics()[0].message.find("lies outside"), std::string::npos) << outside.diagnostics()[0].message;
    fs::remove(dir.path / "../panel_test_outside.bmp");
}

// Every form of BMP the simulator reads, from the same pixels; black
// stays black, which the renderer leaves undrawn.
TEST(Panel, BackgroundsInEveryBmpForm) {
    TempDir dir("forms");
    for (const bmp_forms::Form& form : bmp_forms::forms()) {
        fs::path path = dir.bmp("b.bmp", form);
        host::Bitmap b;
        std::string error;
        ASSERT_TRUE(host::panel::read_background(path.string(), b, error)) << form.name << ": " << error;
        ASSERT_EQ(b.width, bmp_forms::kWidth) << form.name;
        ASSERT_EQ(b.height, bmp_forms::kHeight) << form.name;
        int wrong = 0;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                auto want = bmp_forms::pixel(x, y);
                const std::uint8_t* have = b.pixel(x, y);
                // 16-bit forms keep five or six bits a channel.
                for (int k = 0; k < 3; ++k) wrong += std::abs(have[k] - want[k]) > (form.bits == 16 ? 7 : 0);
            }
        EXPECT_EQ(wrong, 0) << form.name;
    }
}

// A panel loaded again decodes no bitmap it decoded before, yet any byte
// changed on disk shows, even when the file keeps its size and time (an
// edit within the file system's clock tick); a file that could not be
// read is read again once mended.
TEST(Panel, BackgroundsAreDecodedOnceForTheirBytes) {
    TempDir dir("decoded_once");
    const bmp_forms::Form& form = bmp_forms::forms()[7];  // 24-bit, bottom-up
    fs::path path = dir.bmp("b.bmp", form);
    auto read = [&](host::Bitmap& b) {
        std::string error;
        EXPECT_TRUE(host::panel::read_background(path.string(), b, error)) << error;
    };
    host::Bitmap first, again, changed;
    read(first);
    host::DecodedBitmapStats before = host::decoded_bitmap_stats();
    read(again);
    host::DecodedBitmapStats after = host::decoded_bitmap_stats();
    EXPECT_EQ(after.misses, before.misses);
    EXPECT_EQ(after.hits, before.hits + 1);
    EXPECT_EQ(again.rgb, first.rgb);

    auto bytes = bmp_forms::file(form);
    auto time = fs::last_write_time(path);
    bytes[bytes.size() - 8] ^= 0xff;  // a pixel of the top row
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fs::last_write_time(path, time);
    read(changed);
    EXPECT_NE(changed.rgb, first.rgb);

    dir.file("broken.bmp", "BM and nothing a picture holds");
    host::Bitmap b;
    std::string error;
    EXPECT_FALSE(host::panel::read_background((dir.path / "broken.bmp").string(), b, error));
    fs::copy_file(path, dir.path / "broken.bmp", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(host::panel::read_background((dir.path / "broken.bmp").string(), b, error)) << error;
    EXPECT_EQ(b.rgb, changed.rgb);
}

TEST(Panel, SizeWithOneNumberTakesItsHeightFromTheBackground) {
    TempDir dir("one_number");
    dir.bmp("Panel.BMP", bmp_forms::forms()[7]);  // 7 by 5, 24-bit
    auto config = host::panel::parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nfile=panel.bmp\nsize_mm=1400\n",
                                                  (dir.path / "panel.cfg").string());
    host::Host h;
    Panel p(h, std::move(config), options());
    EXPECT_TRUE(p.diagnostics().empty()) << p.diagnostics()[0].text();
    EXPECT_EQ(p.display_width(), 1400);
    EXPECT_EQ(p.display_height(), 1000);
}

// The screen as the simulator lays it out: the main panel chosen by ident
// or as the first visible window, spanning the screen's width; the others
// scaled alike at their anchors, or placed by fractions of the screen.
TEST(Panel, TheScreenAsTheSimulatorLaysItOut) {
    struct Rect {
        int number;
        double x, y, w, h;
    };
    struct Case {
        const char* name;
        const char* windows;  // sections after [Window Titles]
        int screen_w, screen_h;  // 0: the default
        double want_w, want_h;
        std::vector<Rect> rects;  // the main panel first
    } cases[] = {
        {"a hidden pop-up first: the first visible window is the main panel",
         "[Window00]\nsize_mm=200,200\nvisible=0\nident=GPS_PANEL\n[Window01]\nsize_mm=800,300\nposition=7\n"
         "[Window02]\nsize_mm=100,100\nposition=2\n",
         // The others are sized against the first window's width, 200 units
         // across the screen's 800.
         0, 0, 800, 300, {{1, 0, 0, 800, 300}, {0, 0, 0, 800, 800}, {2, 400, 0, 400, 400}}},
        {"ident=MAIN_PANEL wins over the first visible window",
         "[Window00]\nsize_mm=100,100\n[Window01]\nsize_mm=100,100\n[Window02]\nsize_mm=400,100\nident=MAIN_PANEL\n",
         0, 0, 400, 100, {{2, 0, 0, 400, 100}, {0, 0, 0, 400, 400}, {1, 0, 0, 400, 400}}},
        {"a chosen screen: the main panel spans its width, the others scale alike",
         "[Window00]\nsize_mm=1024,340\nposition=7\n[Window01]\nsize_mm=256,128\nposition=2\n"
         "[Window02]\nsize_mm=256,128\nposition=4\nwindow_size_ratio=0.5\n",
         1280, 1024, 1280, 1024,
         {{0, 0, 599, 1280, 425}, {1, 960, 0, 320, 160}, {2, 560, 472, 160, 80}}},
        {"window_pos and window_size are fractions of the screen",
         "[Window00]\nsize_mm=1000,500\nwindow_pos=0,0.5\nwindow_size=1,0.5\n"
         "[Window01]\nsize_mm=50,50\nwindow_pos=0.25,0.125\nwindow_size=0.5,0.25\n",
         1024, 768, 1024, 768, {{0, 0, 384, 1024, 384}, {1, 256, 96, 512, 192}}},
        {"a main panel placed by fractions, no screen chosen: 1280 by 1024; a pop-up is sized against the "
         "first window's size_mm across the screen, not against the main panel's window_size",
         "[Window00]\nsize_mm=640,100\nwindow_pos=0,0.75\nwindow_size=0.5,0.25\n[Window01]\nsize_mm=64,64\nposition=0\n",
         0, 0, 1280, 1024, {{0, 0, 768, 640, 256}, {1, 0, 0, 128, 128}}},
        {"one number: window_size keeps the window's proportions, window_pos's y is 0",
         "[Window00]\nsize_mm=1000,500\n[Window01]\nsize_mm=200,100\nwindow_size=0.5\nwindow_pos=0.25\n",
         1000, 800, 1000, 800, {{0, 0, 0, 1000, 500}, {1, 250, 0, 500, 250}}},
        {"zorder: higher lies on top, after the main panel",
         "[Window00]\nsize_mm=100,100\n[Window01]\nsize_mm=10,10\nzorder=5\n[Window02]\nsize_mm=10,10\nzorder=1\n",
         0, 0, 100, 100, {{0, 0, 0, 100, 100}, {2, 0, 0, 10, 10}, {1, 0, 0, 10, 10}}},
    };
    for (const Case& c : cases) {
        std::string text = "[Window Titles]\nWindow00=A\nWindow01=B\n" +
                           std::string(std::string(c.windows).find("[Window02]") != std::string::npos ? "Window02=C\n" : "") +
                           c.windows;
        PanelOptions o = options();
        o.screen_width = c.screen_w;
        o.screen_height = c.screen_h;
        host::Host h;
        Panel p(h, host::panel::parse_panel_config(text, "p.cfg"), o);
        EXPECT_FALSE(p.config().has_errors()) << c.name << ": " << p.diagnostics()[0].text();
        EXPECT_EQ(p.display_width(), c.want_w) << c.name;
        EXPECT_EQ(p.display_height(), c.want_h) << c.name;
        ASSERT_EQ(p.windows().size(), c.rects.size()) << c.name;
        EXPECT_TRUE(p.windows()[0].main) << c.name;
        for (std::size_t i = 0; i < c.rects.size(); ++i) {
            const auto& w = p.windows()[i];
            const Rect& r = c.rects[i];
            EXPECT_EQ(w.config->number, r.number) << c.name << " #" << i;
            EXPECT_DOUBLE_EQ(w.x, r.x) << c.name << " #" << i;
            EXPECT_DOUBLE_EQ(w.y, r.y) << c.name << " #" << i;
            EXPECT_DOUBLE_EQ(w.width, r.w) << c.name << " #" << i;
            EXPECT_DOUBLE_EQ(w.height, r.h) << c.name << " #" << i;
        }
    }
}

TEST(Panel, GaugesScaleWithTheirWindow) {
    host::Host h;
    PanelOptions o = options();
    o.screen_width = 2000;
    o.screen_height = 1000;
    Panel p(h, host::panel::parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=1000,400\nposition=7\n"
                                               "gauge00=Kestrum!Asi, 10.5, 20, 100\ngauge01=Gone!G, 100, 100, 50, 25\n",
                                               "p.cfg"),
            o);
    const auto& w = p.windows()[0];
    EXPECT_DOUBLE_EQ(w.y, 200);
    ASSERT_EQ(w.gauges.size(), 1u);
    EXPECT_DOUBLE_EQ(w.gauges[0].x, 21);
    EXPECT_DOUBLE_EQ(w.gauges[0].width, 200);
    ASSERT_EQ(w.missing.size(), 1u);
    EXPECT_DOUBLE_EQ(w.missing[0].x, 200);
    EXPECT_DOUBLE_EQ(w.missing[0].width, 100);
    EXPECT_DOUBLE_EQ(w.missing[0].height, 50);
    // A click in screen units reaches the gauge in its own pixels.
    auto at = p.at(21 + 100, 200 + 40 + 1);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->x, 151);
}

TEST(Panel, TheBitmapFor1024WideScreens) {
    TempDir dir("file_1024");
    bmp_forms::Form wide = bmp_forms::forms()[7];  // 24-bit, 7 by 5
    dir.bmp("day.bmp", wide);
    // The same picture said to be 3 rows tall tells the two files apart.
    auto bytes = bmp_forms::file(wide);
    bytes[22] = 3;
    std::ofstream(dir.path / "day_1024.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (int screen : {1024, 1280}) {
        PanelOptions o = options();
        o.screen_width = screen;
        o.screen_height = 768;
        host::Host h;
        Panel p(h, host::panel::parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nfile=day.bmp\n"
                                                   "file_1024=day_1024.bmp\nsize_mm=700,500\n",
                                                   (dir.path / "panel.cfg").string()),
                o);
        EXPECT_TRUE(p.diagnostics().empty()) << p.diagnostics()[0].text();
        ASSERT_TRUE(p.windows()[0].background);
        EXPECT_EQ(p.windows()[0].background->height, screen == 1024 ? 3 : 5) << screen;
    }
}

TEST(Panel, VirtualCockpitSheetsStandBelowTheScreen) {
    host::Host h;
    PanelOptions o = options();
    o.virtual_cockpits = true;
    Panel p(h, host::panel::parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=800,200\n"
                                               "[VCockpit01]\nsize_mm=256,256\npixel_size=512,512\n"
                                               "gauge00=Kestrum!Vsi, 0, 0, 128\n[VCockpit02]\nsize_mm=512,128\n"
                                               "pixel_size=1024\n",
                                               "p.cfg"),
            o);
    // Warnings only: the Vsi's zoom window is not in this panel, and
    // pixel_size has one number, its height following size_mm.
    ASSERT_EQ(p.diagnostics().size(), 2u) << p.diagnostics()[2].text();
    EXPECT_FALSE(p.config().has_errors());
    EXPECT_EQ(p.diagnostics()[1].line, 11);
    EXPECT_EQ(p.windows()[2].height, 256);
    ASSERT_EQ(p.windows().size(), 3u);
    const auto& a = p.windows()[1];
    const auto& b = p.windows()[2];
    EXPECT_TRUE(a.config->virtual_cockpit);
    EXPECT_EQ(a.y, 200 + host::panel::kCockpitGap);
    EXPECT_EQ(a.width, 512);
    EXPECT_EQ(a.gauges[0].width, 256);  // 128 of 256 units on a 512-pixel sheet
    EXPECT_EQ(b.x, 512 + host::panel::kCockpitGap);
    EXPECT_EQ(p.display_height(), 200);
    EXPECT_EQ(p.screen_height(), 200 + host::panel::kCockpitGap + 512);
    EXPECT_EQ(p.screen_width(), 512 + host::panel::kCockpitGap + 1024);
    EXPECT_TRUE(p.visible(a));
}

// Gauge files in a simulator's tree: the panel folder first, then the
// module folders, then the simulator's Gauges folder; folders, `..`,
// backslashes and any letter case, and never a file outside them.
TEST(Panel, GaugeFilesAreFoundInsideTheFoldersOnly) {
    TempDir sim("sim");
    sim.module("Kestrum", "Aircraft/Plane/panel/Kestrum.so");
    sim.module("Navrel", "GAUGES/Navrel.so");
    sim.module("Chronel", "GAUGES/Sub Dir/Chronel.so");
    sim.module("Kestrum", "GAUGES/Some.Name.v1.so");
    sim.module("Chronel", "mods/Extra.so");
    sim.module("Chronel", "elsewhere/Stray.so");
    sim.file("GAUGES/Glass/Attitude.xml", "<Gauge/>");
    sim.file("GAUGES/Packed.CAB", "MSCF");
    sim.file("GAUGES/WinOnly.gau", "MZ");
    // Native modules find their bitmaps by their file's name.
    fs::create_directories(sim.path / "resources");
    for (auto [name, dir] : {std::pair{"kestrum", "kestrum"}, {"navrel", "navrel"}, {"chronel", "chronel"},
                             {"some.name.v1", "kestrum"}, {"extra", "chronel"}})
        fs::create_directory_symlink(fs::path(RESOURCES_DIR) / dir, sim.path / "resources" / name);
    struct Case {
        const char* module;
        const char* gauge;
        std::optional<MissingKind> missing;
    } cases[] = {
        {"Kestrum", "Asi", {}},  // the panel's own folder
        {"navrel", "Vor1", {}},  // the Gauges folder, found in another letter case
        {"sub dir\\CHRONEL", "Adf", {}},  // a folder of it, backslashes
        {"Some.Name.v1", "Vsi", {}},  // a dotted name is a module name, not a file with an extension
        {"Extra", "Clock", {}},  // a --modules folder
        {"..\\Aircraft\\Plane\\panel\\Kestrum", "Man", {}},  // `..` out of one folder into another
        {"Kestrum.gau", "Rpm", {}},  // the simulator's extension written out
        {"..\\elsewhere\\Stray", "Adf", MissingKind::kOutside},
        {"..\\..\\..\\..\\..\\..\\..\\usr\\lib\\x", "G", MissingKind::kOutside},
        {"/usr/lib/x", "G", MissingKind::kOutside},
        {"C:\\Windows\\x", "G", MissingKind::kOutside},
        {"Glass", "Attitude", MissingKind::kXmlGauge},
        {"Packed", "Radio", MissingKind::kCabinet},
        {"WinOnly", "G", MissingKind::kOtherBuild},
        {"Nowhere", "G", MissingKind::kModuleNotFound},
        {"Kestrum", "Nope", MissingKind::kGaugeNotInModule},
    };
    std::string text = "[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=100,100\n";
    int n = 0;
    for (const Case& c : cases) {
        char line[32];
        std::snprintf(line, sizeof line, "gauge%02d=", n++);
        text += std::string(line) + c.module + "!" + c.gauge + ", 0, 0\n";
    }
    PanelOptions o = options((sim.path / "resources").string());
    o.module_dirs = {(sim.path / "mods").string()};
    o.module_dir.clear();  // panelhost's own modules play no part here
    host::Host h;
    Panel p(h, host::panel::parse_panel_config(text, (sim.path / "Aircraft/Plane/panel/panel.cfg").string()), o);
    ASSERT_EQ(p.module_folders().size(), 3u);
    EXPECT_EQ(fs::path(p.module_folders()[2]).filename(), "GAUGES");
    const auto& w = p.windows()[0];
    for (const Case& c : cases) {
        std::string name = std::string(c.module) + "!" + c.gauge;
        auto placed = std::find_if(w.gauges.begin(), w.gauges.end(), [&](const auto& g) { return g.line->gauge == c.gauge && g.line->file == c.module; });
        auto missing = std::find_if(w.missing.begin(), w.missing.end(), [&](const auto& g) { return g.line->gauge == c.gauge && g.line->file == c.module; });
        if (!c.missing) {
            EXPECT_NE(placed, w.gauges.end()) << name;
            continue;
        }
        ASSERT_NE(missing, w.missing.end()) << name;
        EXPECT_EQ(missing->kind, *c.missing) << name << ": " << host::panel::describe(missing->kind);
    }
    // Where the Kestrum of `..` came from: the panel's own copy.
    auto man = std::find_if(w.gauges.begin(), w.gauges.end(), [](const auto& g) { return g.line->gauge == "Man"; });
    ASSERT_NE(man, w.gauges.end());
    EXPECT_NE(man->gauge->module().path().find("Aircraft/Plane/panel"), std::string::npos) << man->gauge->module().path();
    // One diagnostic for each line that shows no gauge; each says what to do.
    EXPECT_EQ(problems(p).size(), 9u);
    for (const auto& d : problems(p)) {
        bool acts = d.message.find("--modules DIR") != std::string::npos ||
                    d.message.find("nothing is loaded from it") != std::string::npos ||
                    d.message.find("gauge modules only") != std::string::npos ||
                    d.message.find("panelhost.exe") != std::string::npos ||
                    d.message.find("correct the name") != std::string::npos;
        EXPECT_TRUE(acts) << d.text();
    }
}

TEST(Panel, AVeryLongModulePathLoadsNothing) {
    std::string deep, up;
    for (int i = 0; i < 80000; ++i) deep += "a\\";
    for (int i = 0; i < 80000; ++i) up += "..\\";
    host::Host h;
    Panel p(h, host::panel::parse_panel_config("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=10,10\ngauge00=" + deep +
                                                   "K!G,0,0\ngauge01=" + up + "K!G,0,0\n",
                                               "p.cfg"),
            options());
    ASSERT_EQ(p.windows()[0].missing.size(), 2u);
    EXPECT_EQ(p.windows()[0].missing[0].kind, MissingKind::kModuleNotFound);
    EXPECT_EQ(p.windows()[0].missing[1].kind, MissingKind::kOutside);
    // Echoed at most 200 characters.
    for (const auto& d : p.diagnostics()) EXPECT_LT(d.message.size(), 2000u);
}

TEST(Panel, ZoomClicksShowAndHideTheirWindow) {
    host::Host h;
    Panel p(h, host::panel::parse_panel_config(kPanel, "p.cfg"), options());
    const auto& popup = p.windows()[1];
    EXPECT_FALSE(p.visible(popup));
    // The first Asi's upper face, at screen units: (10 + 57.5, 20 + 20).
    auto at = p.at(67.5, 40);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->gauge, &p.windows()[0].gauges[0]);
    EXPECT_EQ(at->x, 151);
    EXPECT_EQ(at->y, 52);
    at->gauge->gauge->click(at->x, at->y);
    EXPECT_TRUE(p.visible(popup));
    // Now the pop-up lies over the panel and takes the clicks there; its
    // own Asi's zoom area closes it again.
    auto over = p.at(850, 150);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->window, &popup);
    EXPECT_EQ(over->x, 151);
    over->gauge->gauge->click(over->x, over->y);
    EXPECT_FALSE(p.visible(popup));
    // Where no gauge is, nothing is hit.
    EXPECT_FALSE(p.at(900, 390));
}

// Placed anew from a text that moved and sized things: the same gauge
// instances at the new places, clicks landing there, the host's windows as
// the user left them; any other change is refused and touches nothing.
TEST(Panel, PlacedAnewKeepsItsInstancesOrRefuses) {
    host::Host h;
    Panel p(h, host::panel::parse_panel_config(kPanel, "p.cfg"), options());
    p.windows()[0].gauges[0].gauge->click(151, 52);  // opens the pop-up
    ASSERT_TRUE(p.visible(p.windows()[1]));
    auto text = [](const std::string& from, const std::string& to) {
        std::string t = kPanel;
        return t.replace(t.find(from), from.size(), to);
    };
    auto moved = Panel::relayout(p, host::panel::parse_panel_config(
                                        text("gauge00=Kestrum!Asi, 10, 20", "gauge00=Kestrum!Asi, 10, 300, 57.5"), "p.cfg"));
    ASSERT_TRUE(moved);
    const auto& g = moved->windows()[0].gauges;
    ASSERT_EQ(g.size(), 3u);
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].gauge, p.windows()[0].gauges[i].gauge);
    EXPECT_EQ(g[0].y, 300);
    EXPECT_EQ(g[0].width, 57.5);
    EXPECT_EQ(moved->windows()[0].missing.size(), 2u);
    EXPECT_TRUE(moved->visible(moved->windows()[1]));  // not closed again by visible=0
    auto at = moved->at(30, 320);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->gauge, &g[0]);
    EXPECT_FALSE(moved->at(67.5, 40));
    // A window's size and anchor are places too.
    EXPECT_TRUE(Panel::relayout(p, host::panel::parse_panel_config(text("position=8", "position=0"), "p.cfg")));
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"gauge02=Kestrum!hsi", "gauge02=Kestrum!Vsi"},  // another gauge
             {"gauge04=Missing!Asi, 0, 0", "gauge04=Missing!Asi, 0, 0\ngauge05=Kestrum!Vsi, 0, 0"},
             {"visible=0", "visible=1"},
             {"ident=1001", "ident=1002"},
             {"gauge03=kestrum!Nope", "gauge03=Kestrum!Vsi"},  // a line that placed nothing
         }) {
        EXPECT_FALSE(Panel::relayout(p, host::panel::parse_panel_config(text(from, to), "p.cfg"))) << to;
    }
    EXPECT_TRUE(p.visible(p.windows()[1]));
}

TEST(Panel, InstancesShareTheirModuleState) {
    host::Host h;
    Panel p(h, host::panel::parse_panel_config(kPanel, "p.cfg"), options());
    h.variables().set_f64(61, 123.4);
    h.frame(0.05);
    const auto& g = p.windows()[0].gauges;
    EXPECT_EQ(g[0].gauge->elements()[2].text, "");
    EXPECT_EQ(g[1].gauge->elements()[2].text, "");
    g[1].gauge->click(150, 200);  // one instance's readout area
    h.frame(0.05);
    EXPECT_EQ(g[0].gauge->elements()[2].text, "123");
    EXPECT_EQ(g[1].gauge->elements()[2].text, "123");
    EXPECT_EQ(p.find("Asi"), &g[0]);
    EXPECT_EQ(p.find("Vor1"), nullptr);
}

}  // namespace

namespace {

// A panel asking for more gauges than panelhost places gets the first
// ones and one line saying where it stopped.
TEST(Panel, GaugesBeyondTheBoundAreNamedAndLeftOut) {
    std::string cfg = "[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=400,200\n";
    for (int i = 0; i < host::kMaxGaugesPerPanel + 2; ++i) cfg += "gauge" + std::to_string(i) + "=Kestrum!Vsi, 0, 0\n";
    host::Host h;
    Panel p(h, host::panel::parse_panel_config(cfg, "many.cfg"), options());
    EXPECT_EQ(p.windows()[0].gauges.size(), static_cast<std::size_t>(host::kMaxGaugesPerPanel));
    ASSERT_EQ(problems(p).size(), 1u);
    EXPECT_EQ(problems(p)[0].line, 5 + host::kMaxGaugesPerPanel);
    EXPECT_NE(problems(p)[0].message.find("the panel has 1000 gauges already"), std::string::npos)
        << problems(p)[0].message;
}

}  // namespace

namespace {

// The line forms of real panels, placed as the simulator places them: the
// windows and gauges after a numbering gap left out, gauges of size 0
// loaded and counted but drawing nothing and taking no click, the form
// without '!' giving the file's first gauge, gauge names in any letter
// case, and a zoom area whose window the panel lacks named.
TEST(Panel, RealPanelLineForms) {
    constexpr const char* kReal = "[Window Titles]\nWindow00=Main\nWindow01=Pop\nWindow03=Lost\n"  // 1-4
                                  "[Window00]\nsize_mm=1000,400\n"  // 5-6
                                  "gauge00=Kestrum!asi, 10, 20\n"  // 7
                                  "gauge01=KESTRUM!ALTIMETRO2, 200, 20\n"  // 8
                                  "gauge02=Kestrum!Vsi, 0, 0, 0, 0\n"  // 9
                                  "gauge03=Sound!Engine, 0, 0, 0, 0\n"  // 10
                                  "gauge04=Kestrum, 400, 20\n"  // 11
                                  "gauge06=Kestrum!Man, 600, 20\n"  // 12
                                  "[Window01]\nsize_mm=200,200\nident=1001\nvisible=0\ngauge00=Kestrum!Asi,0,0\n"  // 13-17
                                  "[Window03]\nsize_mm=100,100\ngauge00=Kestrum!Rpm,0,0\n";  // 18-20
    host::Host h;
    Panel p(h, host::panel::parse_panel_config(kReal, "p.cfg"), options());
    const std::pair<int, const char*> expected[] = {
        {4, "Window03 follows Window01: the simulator stops creating windows"},
        {8, "gauge Altimetro2 opens and closes window 1003 from its zoom area, and the panel has no window with "
            "ident=1003: a click there does nothing; add a [WindowNN] section with ident=1003"},
        {10, "module Sound (Sound.so) not found"},
        {11, "gauge04=Kestrum names no gauge, and Kestrum.so holds 8 (Vsi, Asi, "},
        {11, "gauge Vsi opens and closes window 1007"},
        {12, "gauge06 follows gauge04"},
    };
    ASSERT_EQ(p.diagnostics().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(p.diagnostics()[i].line, expected[i].first) << p.diagnostics()[i].text();
        EXPECT_NE(p.diagnostics()[i].message.find(expected[i].second), std::string::npos) << p.diagnostics()[i].text();
    }
    EXPECT_NE(p.diagnostics()[3].message.find("panelhost places the first, Vsi; write Kestrum!NAME to choose"),
              std::string::npos);
    // Window03 is not created: two windows, the main panel and the pop-up.
    ASSERT_EQ(p.windows().size(), 2u);
    const auto& w = p.windows()[0];
    std::vector<std::string> names;
    for (const auto& g : w.gauges) names.push_back(g.gauge->header()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Asi", "Altimetro2", "Vsi", "Vsi"}));
    EXPECT_FALSE(w.gauges[2].drawn());
    EXPECT_TRUE(w.gauges[3].drawn());
    EXPECT_FALSE(w.gauges[3].line->named);
    EXPECT_EQ(w.gauges[3].width, 115);  // the Vsi's own size
    // The missing gauge of size 0 is outlined at the stated size.
    ASSERT_EQ(w.missing.size(), 1u);
    EXPECT_FALSE(w.missing[0].sized);
    EXPECT_EQ(w.missing[0].width, host::panel::kUnsizedGaugeUnits);
    // The gauge of size 0 at the corner takes no click.
    EXPECT_FALSE(p.at(0, 0));
    EXPECT_TRUE(p.has_window(1001));
    EXPECT_FALSE(p.has_window(1003));
}

// Each module folder once, and a module's problem at its first line in the
// file, whatever the order the windows are placed in.
TEST(Panel, FoldersOnceAndLinesInFileOrder) {
    PanelOptions o = options();
    o.module_dirs = {GAUGE_DIR};
    host::Host h;
    Panel p(h,
            host::panel::parse_panel_config("[Window Titles]\nWindow00=Side\nWindow01=Main\n"
                                            "[Window00]\nsize_mm=100,100\ngauge00=Gone!A, 0, 0\n"
                                            "[Window01]\nsize_mm=400,100\nident=MAIN_PANEL\ngauge00=Gone!B, 0, 0\n"
                                            "gauge01=Gone!C, 0, 0\n",
                                            "p.cfg"),
            o);
    ASSERT_EQ(p.module_folders().size(), 2u);  // the panel's, and the build's once
    ASSERT_EQ(p.diagnostics().size(), 1u);
    EXPECT_EQ(p.diagnostics()[0].line, 6);
    EXPECT_NE(p.diagnostics()[0].message.find("(also lines 10, 11)"), std::string::npos) << p.diagnostics()[0].message;
    EXPECT_EQ(p.diagnostics()[0].message.find(std::string(GAUGE_DIR) + ", " + GAUGE_DIR), std::string::npos);
}

// A symbolic link in the panel's folder is followed only to a file inside
// the folders: a library or a bitmap outside is neither loaded nor read.
TEST(Panel, SymbolicLinksAreCheckedWhereTheyLead) {
    TempDir dir("links");
    dir.module("Chronel", "elsewhere/Stray.so");
    dir.module("Kestrum", "plane/panel/Kestrum.so");
    dir.bmp("elsewhere/out.bmp", bmp_forms::forms()[7]);
    dir.bmp("plane/panel/real.bmp", bmp_forms::forms()[7]);
    fs::create_symlink("../../elsewhere/Stray.so", dir.path / "plane/panel/Stray.so");
    fs::create_symlink("Kestrum.so", dir.path / "plane/panel/Inside.so");
    fs::create_symlink("../../elsewhere/out.bmp", dir.path / "plane/panel/out.bmp");
    fs::create_symlink("real.bmp", dir.path / "plane/panel/in.bmp");
    PanelOptions o = options();
    o.module_dir.clear();
    host::Host h;
    Panel p(h,
            host::panel::parse_panel_config("[Window Titles]\nWindow00=M\nWindow01=N\n"
                                            "[Window00]\nsize_mm=400,200\nfile=in.bmp\n"
                                            "gauge00=Stray!Adf, 0, 0\ngauge01=Inside!Asi, 150, 0\n"
                                            "[Window01]\nsize_mm=100,100\nfile=out.bmp\n",
                                            (dir.path / "plane/panel/panel.cfg").string()),
            o);
    const auto& w = p.windows()[0];
    ASSERT_EQ(w.missing.size(), 1u);
    EXPECT_EQ(w.missing[0].kind, MissingKind::kOutside);
    ASSERT_EQ(w.gauges.size(), 1u);
    // The link inside is followed, and the file it leads to is the one loaded.
    EXPECT_EQ(fs::path(w.gauges[0].gauge->module().path()).filename(), "Kestrum.so");
    EXPECT_TRUE(w.background);
    EXPECT_FALSE(p.windows()[1].background);
    EXPECT_EQ(p.windows()[1].missing_background, "out.bmp");
    std::string all;
    for (const auto& d : p.diagnostics()) all += d.text() + "\n";
    EXPECT_NE(all.find("Stray.so, a symbolic link) reaches outside"), std::string::npos) << all;
    EXPECT_NE(all.find("background out.bmp lies outside"), std::string::npos) << all;
}

// Virtual-cockpit sheets are loaded and placed either way, and drawn only
// when asked for.
TEST(Panel, VirtualCockpitSheetsAreDrawnOnRequest) {
    std::string text = "[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=800,200\n"
                       "[VCockpit01]\nsize_mm=256,256\npixel_size=512,512\ngauge00=Kestrum!Vsi, 0, 0, 128\n";
    for (bool sheets : {false, true}) {
        PanelOptions o = options();
        o.virtual_cockpits = sheets;
        host::Host h;
        Panel p(h, host::panel::parse_panel_config(text, "p.cfg"), o);
        ASSERT_EQ(p.windows().size(), 2u);
        EXPECT_EQ(p.windows()[1].gauges.size(), 1u);
        EXPECT_EQ(p.visible(p.windows()[1]), sheets);
        EXPECT_EQ(p.screen_height(), sheets ? 200 + host::panel::kCockpitGap + 512 : 200) << sheets;
        EXPECT_EQ(p.screen_width(), 800);
        EXPECT_EQ(p.at(10, 200 + host::panel::kCockpitGap + 10).has_value(), sheets);
    }
}

}  // namespace
