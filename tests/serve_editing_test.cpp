// The live session's panel file: a seek loads the panel from the text read,
// never from the file; a file emptied or deleted on disk leaves the panel
// that loaded; edits, undo, saving and a change on disk under edits not
// saved go through the text, and nothing is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editing.h"
#include "helpers.h"
#include "protocol.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPanel =
    "// a panel\r\n[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nsize_mm=600,300\r\n"
    "gauge00=Kestrum!Asi, 10, 10, 120\r\ngauge01=Kestrum!Vsi, 200.5, 10, 120\r\n";

struct Folder {
    fs::path path = fs::temp_directory_path() / ("serve_editing_" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
        write(kPanel);
    }
    ~Folder() { fs::remove_all(path); }
    std::string cfg() const { return (path / "panel.cfg").string(); }
    void write(const std::string& text) const { std::ofstream(cfg(), std::ios::binary) << text; }
    std::string read(const std::string& name = "panel.cfg") const {
        std::ifstream in(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// A session on the folder's panel, with the built-in flight or none.
serve::Session session(const Folder& f, bool flight) {
    app::Options o;
    o.panel = f.cfg();
    if (!flight) o.scenario = serve::kNoFlight;
    return serve::Session(o);
}

serve::Request request(std::string_view line, const serve::Session& s) {
    auto r = serve::parse_request(line, s.limits());
    EXPECT_TRUE(std::holds_alternative<serve::Request>(r)) << line;
    return std::get<serve::Request>(r);
}

std::string edit(serve::Session& s, const std::string& what) { return s.edit("edit " + std::to_string(s.edit_revision()) + " " + what); }

double gauge_x(const serve::Session& s, std::size_t g) { return s.panel().windows()[0].gauges.at(g).x; }

TEST(ServeEditing, AFileThatCannotBeReadKeepsThePanelThroughSeeks) {
    Folder f;
    serve::Session s = session(f, true);
    s.apply(request("press 20 20", s));  // touched: a seek loads the panel again
    for (int spoil = 0; spoil < 2; ++spoil) {
        if (spoil == 0)
            f.write("");
        else
            fs::remove(f.cfg());
        s.file_changed(true);
        EXPECT_FALSE(s.file_problems().empty());
        EXPECT_EQ(s.apply(request("seek 4", s)), "");
        s.tick(0.1);
        ASSERT_EQ(s.panel().windows()[0].gauges.size(), 2u);
        EXPECT_NEAR(s.time(), 4, 1e-9);
    }
    // Back on disk, changed: read again, at the same flight time.
    f.write(std::string(kPanel).replace(std::string(kPanel).find("10, 10"), 6, "50, 10"));
    s.file_changed(true);
    EXPECT_TRUE(s.file_problems().empty());
    EXPECT_NEAR(s.time(), 4, 1e-9);
    EXPECT_NEAR(gauge_x(s, 0), 50, 1e-9);
}

TEST(ServeEditing, EditsUndoAndSaveGoThroughTheText) {
    Folder f;
    serve::Session s = session(f, false);
    int line = s.panel_config().windows[0].gauges[1].line;
    EXPECT_EQ(s.edit("edit 999 place " + std::to_string(line) + " 1 2 - -").substr(0, 25), "the panel changed meanwhi");
    for (const char* bad : {"place 1 1 2 - -", "place 7 x 2 - -", "place 7 1 2 0 -", "set 4 visible 2", "set 4 file a.bmp",
                            "add 4 Kestrum 1 2", "remove 6 ; add 4 Kestrum!Vsi 1 2", "frobnicate"})
        EXPECT_NE(edit(s, bad), "") << bad;
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(edit(s, "place " + std::to_string(line) + " 300 20 - -"), "");
    EXPECT_TRUE(s.dirty());
    EXPECT_NEAR(gauge_x(s, 1), 300 * s.panel().windows()[0].units_x, 1e-9);
    EXPECT_NE(s.panel_text().find("gauge01=Kestrum!Vsi, 300.0, 20, 120\r\n"), std::string::npos);
    EXPECT_EQ(edit(s, "undo"), "");
    EXPECT_EQ(s.panel_text(), kPanel);
    EXPECT_FALSE(s.dirty());
    // A gauge named twice for removal goes once.
    std::string first = std::to_string(s.panel_config().windows[0].gauges[0].line);
    EXPECT_EQ(edit(s, "remove " + first + " ; remove " + first), "");
    EXPECT_EQ(s.panel_config().windows[0].gauges.size(), 1u);
    EXPECT_EQ(edit(s, "undo"), "");
    EXPECT_EQ(edit(s, "redo"), "");
    EXPECT_EQ(edit(s, "save"), "");
    EXPECT_EQ(f.read(), s.panel_text());
    EXPECT_EQ(f.read("panel.cfg.bak"), kPanel);
    // Its own save read back changes nothing.
    auto rev = s.edit_revision();
    s.file_changed(true);
    EXPECT_FALSE(s.conflict());
    EXPECT_EQ(s.edit_revision(), rev);
}

// A gauge moved or sized, in the page or on disk, stands at its new place
// with the same host, gauges and flight: nothing is flown again and the
// log goes on. Adding a gauge or a module changed on disk loads the panel
// afresh, at the same flight time.
TEST(ServeEditing, MovesPlaceThePanelAnewWithoutFlyingAgain) {
    Folder f;
    serve::Session s = session(f, true);
    EXPECT_EQ(s.apply(request("seek 4", s)), "");
    s.apply(request("press 20 20", s));
    const host::Gauge* asi = s.panel().windows()[0].gauges[0].gauge;
    auto generation = s.generation();
    auto layout = s.layout_revision();
    std::size_t lines = s.log_lines();
    int line = s.panel_config().windows[0].gauges[0].line;
    ASSERT_EQ(edit(s, "place " + std::to_string(line) + " 300 150 60 -"), "");
    EXPECT_EQ(s.generation(), generation);
    EXPECT_GT(s.layout_revision(), layout);
    EXPECT_EQ(s.log_lines(), lines);
    EXPECT_NEAR(s.time(), 4, 1e-9);
    const auto& moved = s.panel().windows()[0].gauges[0];
    EXPECT_EQ(moved.gauge, asi);
    EXPECT_NEAR(moved.width, 60 * s.panel().windows()[0].units_x, 1e-9);
    auto at = s.panel().at(moved.x + 1, moved.y + 1);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->gauge->gauge, asi);
    // The same from a file saved by another program.
    ASSERT_EQ(edit(s, "save"), "");
    f.write(std::string(kPanel).replace(std::string(kPanel).find("200.5, 10"), 9, "400, 100"));
    s.file_changed(true);
    EXPECT_EQ(s.generation(), generation);
    EXPECT_NEAR(s.panel().windows()[0].gauges[1].x, 400 * s.panel().windows()[0].units_x, 1e-9);
    EXPECT_EQ(s.panel().windows()[0].gauges[0].gauge, asi);
    // Another gauge line: loaded afresh and flown to the same time.
    int window = s.panel_config().windows[0].line;
    ASSERT_EQ(edit(s, "add " + std::to_string(window) + " Chronel!Clock 400 10"), "");
    EXPECT_NE(s.generation(), generation);
    EXPECT_NEAR(s.time(), 4, 1e-9);
    ASSERT_EQ(s.panel().windows()[0].gauges.size(), 3u);
    generation = s.generation();
    s.file_changed(false, true);  // a module: its code may have changed
    EXPECT_NE(s.generation(), generation);
}

// The palette's pictures: a gauge on the panel is shown by the panel's
// instance; one that is not gets an instance of its own on the host, once,
// which the frames move as they move the panel's gauges.
TEST(ServeEditing, PaletteGaugesOffThePanelRunWithTheFlight) {
    Folder f;
    serve::Session s = session(f, false);
    EXPECT_EQ(s.palette_instance("Kestrum", "Asi"), s.panel().windows()[0].gauges[0].gauge);
    EXPECT_EQ(s.palette_instance("Chronel", "Nope"), nullptr);
    EXPECT_EQ(s.palette_instance("Nowhere", "Clock"), nullptr);
    const host::Gauge* clock = s.palette_instance("chronel", "Clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(s.palette_instance("Chronel", "Clock"), clock);
    for (const auto& g : s.panel().windows()[0].gauges) EXPECT_NE(g.gauge, clock);
    // The lower line shows the time the variables hold, from the next frame.
    const host::ElementState* line = nullptr;
    for (const host::ElementState& e : clock->elements())
        if (e.element->kind == frame::kString && e.text.find(':') != std::string::npos) line = &e;
    ASSERT_NE(line, nullptr);
    const auto* text = frame::as_string(line->element);
    s.host().variables().set_f64(text->source[0].token, 7);
    s.host().variables().set_f64(text->source[1].token, 8);
    s.host().variables().set_f64(text->source[2].token, 9);
    s.host().frame(0.05);
    EXPECT_EQ(line->text, "09:08:07");
}

// A virtual cockpit's sheet is a texture with no place on the screen: shown
// for editing it is drawn below the screen, its gauges are placed in its
// units, its size is its pixel_size, and nothing else of it is set.
TEST(ServeEditing, AVirtualCockpitSheetIsEditedInItsOwnPixels) {
    Folder f;
    f.write(std::string(kPanel) + "[VCockpit01]\r\nsize_mm=256,128\r\npixel_size=512\r\ntexture=$Panel_1\r\n"
                                  "gauge00=Chronel!Adf, 10, 10, 100, 100\r\n");
    serve::Session s = session(f, false);
    const auto& sheet = s.panel_config().windows.back();
    ASSERT_TRUE(sheet.virtual_cockpit);
    std::string line = std::to_string(sheet.line), gauge = std::to_string(sheet.gauges[0].line);
    std::string window = std::to_string(s.panel_config().windows[0].line);
    double screen = s.panel().screen_height();
    EXPECT_FALSE(s.panel().visible(s.panel().windows()[1]));
    for (const char* refused : {"set %S position 4", "set %S size_mm 10,10", "set %S visible 1", "title %S Sheet",
                                "set %S pixel_size 0", "set %S pixel_size 1.5", "set %W pixel_size 512,512"}) {
        std::string op = refused;
        op.replace(op.find('%'), 2, op[op.find('%') + 1] == 'S' ? line : window);
        EXPECT_NE(edit(s, op), "") << op;
    }
    EXPECT_FALSE(s.dirty());

    auto hello = s.panel_revision();
    ASSERT_EQ(edit(s, "show 1 1"), "");
    const auto& shown = s.panel().windows()[1];
    EXPECT_TRUE(s.panel().visible(shown));
    EXPECT_GT(s.panel().screen_height(), screen);
    EXPECT_NEAR(s.panel().screen_height(), shown.y + 256, 1e-9);  // 512 wide, the height as size_mm's
    EXPECT_GT(s.panel_revision(), hello);  // the pages are told the drawing's new size
    EXPECT_EQ(s.limits().screen_height, s.panel().screen_height());

    // Moved on the sheet, in its units (two pixels a unit); sized by pixel_size in its own one-number form.
    ASSERT_EQ(edit(s, "place " + gauge + " 30 12 - -"), "");
    EXPECT_NEAR(s.panel().windows()[1].gauges[0].x, 60, 1e-9);
    ASSERT_EQ(edit(s, "set " + line + " pixel_size 1024"), "");
    EXPECT_NEAR(s.panel().windows()[1].gauges[0].x, 120, 1e-9);
    EXPECT_TRUE(s.panel().visible(s.panel().windows()[1]));  // still shown, placed anew
    EXPECT_EQ(s.panel_text(), std::string(kPanel) + "[VCockpit01]\r\nsize_mm=256,128\r\npixel_size=1024\r\ntexture=$Panel_1\r\n"
                                                    "gauge00=Chronel!Adf, 30, 12, 100, 100\r\n");
    // A gauge from the palette onto the sheet: its line at the end of the sheet's.
    ASSERT_EQ(edit(s, "add " + line + " Kestrum!Vsi 300 10 60"), "");
    EXPECT_EQ(s.panel().windows()[1].gauges.size(), 2u);
    EXPECT_EQ(s.panel_text().substr(s.panel_text().size() - 34), "gauge01=Kestrum!Vsi, 300, 10, 60\r\n");
    EXPECT_TRUE(s.panel().visible(s.panel().windows()[1]));  // loaded afresh, still shown
    ASSERT_EQ(edit(s, "show 1 0"), "");
    EXPECT_NEAR(s.panel().screen_height(), screen, 1e-9);
}

// A pop-up open over gauges to be placed is hidden while editing, and
// stays hidden when the panel is placed anew or loaded afresh.
TEST(ServeEditing, AnOpenWindowHiddenForEditing) {
    Folder f;
    f.write("[Window Titles]\nWindow00=Main\nWindow01=Compass\n[Window00]\nsize_mm=600,300\ngauge00=Kestrum!Asi, 10, 10, 120\n"
            "[Window01]\nsize_mm=200,200\nposition=0\nvisible=1\ngauge00=Kestrum!Vsi, 0, 0, 200\n");
    serve::Session s = session(f, false);
    const std::string asi = std::to_string(s.panel_config().windows[0].gauges[0].line);
    auto under = [&] { return s.panel().at(20, 20); };
    ASSERT_TRUE(under() && under()->gauge->gauge != s.panel().windows()[0].gauges[0].gauge);  // the compass's Vsi
    ASSERT_EQ(edit(s, "hide 1 1"), "");
    EXPECT_FALSE(s.panel().visible(s.panel().windows()[1]));
    ASSERT_TRUE(under());
    EXPECT_EQ(under()->gauge->gauge, s.panel().windows()[0].gauges[0].gauge);
    ASSERT_EQ(edit(s, "place " + asi + " 12 10 - -"), "");  // placed anew
    EXPECT_FALSE(s.panel().visible(s.panel().windows()[1]));
    ASSERT_EQ(edit(s, "add " + std::to_string(s.panel_config().windows[0].line) + " Kestrum!Turn 300 10"), "");  // loaded afresh
    EXPECT_FALSE(s.panel().visible(s.panel().windows()[1]));
    ASSERT_EQ(edit(s, "hide 1 0"), "");
    EXPECT_TRUE(s.panel().visible(s.panel().windows()[1]));
    EXPECT_NE(edit(s, "hide 0 1"), "");  // the main panel stays
    // The side panel's keys of a window: ident by name, visible= and a zorder the section lacked.
    const std::string compass = std::to_string(s.panel_config().windows[1].line);
    ASSERT_EQ(edit(s, "set " + compass + " ident COMPASS_PANEL ; set " + compass + " visible 0 ; set " + compass + " zorder 2"), "");
    EXPECT_NE(s.panel_text().find("[Window01]\nsize_mm=200,200\nposition=0\nvisible=0\ngauge00=Kestrum!Vsi, 0, 0, 200\nident=COMPASS_PANEL\nzorder=2\n"),
              std::string::npos)
        << s.panel_text();
}

TEST(ServeEditing, AChangeOnDiskUnderEditsNotSavedIsAskedAbout) {
    Folder f;
    serve::Session s = session(f, false);
    int line = s.panel_config().windows[0].gauges[0].line;
    ASSERT_EQ(edit(s, "place " + std::to_string(line) + " 15 10 - -"), "");
    std::string mine = s.panel_text();
    std::string theirs = std::string(kPanel) + "gauge02=Chronel!Clock, 400, 10\r\n";
    f.write(theirs);
    s.file_changed(true);
    ASSERT_TRUE(s.conflict());
    EXPECT_EQ(s.panel_text(), mine);
    EXPECT_NE(edit(s, "save"), "");  // not over the file's change unasked
    EXPECT_EQ(edit(s, "take"), "");
    EXPECT_EQ(s.panel_text(), theirs);
    EXPECT_EQ(s.panel().windows()[0].gauges.size(), 3u);
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(edit(s, "undo"), "");
    EXPECT_EQ(s.panel_text(), mine);
    // Keep: the edits stay and a save writes them over the file's change.
    f.write(theirs + "// more\r\n");
    s.file_changed(true);
    ASSERT_TRUE(s.conflict());
    EXPECT_EQ(edit(s, "keep"), "");
    EXPECT_EQ(edit(s, "save"), "");
    EXPECT_EQ(f.read(), mine);
    EXPECT_EQ(f.read("panel.cfg.bak"), theirs + "// more\r\n");
}

}  // namespace
