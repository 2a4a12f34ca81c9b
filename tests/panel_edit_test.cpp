// Edits of a panel.cfg's text: only the lines edited change, each in its
// own form, and every other byte stays (compared with expected files byte
// for byte, on a CR LF file whose comments are Latin-1).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "config.h"
#include "config_edit.h"

namespace {

using host::panel::edit_panel_text;
using host::panel::EditError;
using host::panel::parse_panel_config;
using host::panel::PanelEdit;
using Kind = host::panel::PanelEdit::Kind;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(SOURCE_DIR) + "/tests/fixtures/edit/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// The reader's own line numbers, so that the edits name lines as the
// session does.
struct Lines {
    explicit Lines(const std::string& text) : config(parse_panel_config(text, "panel.cfg")) {}
    int gauge(std::size_t window, std::size_t index) const { return config.windows.at(window).gauges.at(index).line; }
    int window(std::size_t window) const { return config.windows.at(window).line; }
    host::panel::PanelConfig config;
};

PanelEdit edit_of(Kind kind, int line) {
    PanelEdit e;
    e.kind = kind;
    e.line = line;
    return e;
}

PanelEdit place(int line, std::optional<double> x, std::optional<double> y, std::optional<double> w = {},
                std::optional<double> h = {}) {
    PanelEdit e;
    e.kind = Kind::kPlace;
    e.line = line;
    e.x = x, e.y = y, e.width = w, e.height = h;
    return e;
}

TEST(PanelEdit, PlacesRewriteOnlyTheirFieldsInTheirForm) {
    std::string text = fixture("latin1_crlf.cfg");
    Lines l(text);
    std::string out = edit_panel_text(text, {
                                                place(l.gauge(0, 0), 30, 28),  // spacing and the comment kept
                                                place(l.gauge(0, 1), 280, 170, 130),  // decimals stay decimals
                                                place(l.gauge(0, 2), {}, {}, 100),  // a width where the line had none
                                                place(l.gauge(0, 3), {}, {}, {}, 90),  // an empty field filled, parameter kept
                                            });
    EXPECT_EQ(out, fixture("latin1_crlf.placed.cfg"));
    // What the reader reads back is what was asked for.
    Lines back(out);
    const auto& g = back.config.windows[0].gauges;
    EXPECT_EQ(g[1].x, 280);
    EXPECT_EQ(g[1].y, 170);
    EXPECT_EQ(*g[2].width, 100);
    EXPECT_EQ(*g[3].height, 90);
    EXPECT_EQ(g[3].parameter, "param,with,commas");
}

TEST(PanelEdit, RemovingAGaugeRenumbersTheLaterOnes) {
    std::string text = fixture("latin1_crlf.cfg");
    PanelEdit e = edit_of(Kind::kRemove, Lines(text).gauge(0, 1));
    std::string out = edit_panel_text(text, e);
    EXPECT_EQ(out, fixture("latin1_crlf.removed.cfg"));
    Lines back(out);
    EXPECT_FALSE(back.config.has_errors());
    ASSERT_EQ(back.config.windows[0].gauges.size(), 3u);
    EXPECT_EQ(back.config.windows[0].gauges[2].gauge, "Clock");
}

TEST(PanelEdit, AddsGaugesKeysAndTitles) {
    std::string text = fixture("latin1_crlf.cfg");
    Lines l(text);
    PanelEdit title = edit_of(Kind::kTitle, l.window(1));
    title.text = "Airspeed indicator";
    PanelEdit pos = edit_of(Kind::kSet, l.window(1));
    pos.key = "window_pos";
    pos.numbers = {0.25, 0.3};
    PanelEdit add = edit_of(Kind::kAdd, l.window(1));
    add.x = 10, add.y = 20, add.width = 100;
    add.gauge = "Kestrum!Vsi";
    PanelEdit zorder = edit_of(Kind::kSet, l.window(1));
    zorder.key = "zorder";
    zorder.numbers = {3};
    std::string out = edit_panel_text(text, {title, pos, add, zorder});
    EXPECT_EQ(out, fixture("latin1_crlf.added.cfg"));
    Lines back(out);
    EXPECT_FALSE(back.config.has_errors());
    EXPECT_EQ(back.config.windows[1].title, "Airspeed indicator");
    EXPECT_EQ(back.config.windows[1].gauges.at(1).gauge, "Vsi");
    EXPECT_EQ(back.config.windows[1].zorder, 3);
}

TEST(PanelEdit, EditsThatChangeNothingKeepEveryByte) {
    std::string text = fixture("latin1_crlf.cfg");
    Lines l(text);
    PanelEdit size = edit_of(Kind::kSet, l.window(1));
    size.key = "SIZE_MM";  // any letter case names the key
    size.numbers = {262, 262};
    PanelEdit title = edit_of(Kind::kTitle, l.window(0));
    title.text = "Main Panel";
    EXPECT_EQ(edit_panel_text(text, {place(l.gauge(0, 0), 20, 28, 115), place(l.gauge(0, 1), 275.5, 168.25), size, title}),
              text);
    EXPECT_EQ(edit_panel_text(text, std::vector<PanelEdit>{}), text);
}

TEST(PanelEdit, LineEndsOfTheFileAndAMissingLastEnd) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        // LF, a byte order mark, no end on the last line: the new line ends as the file does.
        {"\xEF\xBB\xBF[Window Titles]\nWindow00=M\n[Window00]\ngauge00=K!A, 1, 2",
         "\xEF\xBB\xBF[Window Titles]\nWindow00=M\n[Window00]\ngauge00=K!A, 1, 2\ngauge01=K!B, 5, 6"},
        // Mixed ends: the new line ends as the line before it, so a lone CR never joins the blank LF line after it.
        {"[Window Titles]\rWindow00=M\r[Window00]\rgauge00=K!A, 1, 2\n\n",
         "[Window Titles]\rWindow00=M\r[Window00]\rgauge00=K!A, 1, 2\ngauge01=K!B, 5, 6\n\n"},
        // Lone CR ends; a section with no gauge yet gets gauge00 after its last key.
        {"[Window Titles]\rWindow00=M\r[Window00]\rsize_mm=10,10\r\r[Window01]\r",
         "[Window Titles]\rWindow00=M\r[Window00]\rsize_mm=10,10\rgauge00=K!B, 5, 6\r\r[Window01]\r"},
    };
    for (const Case& c : cases) {
        PanelEdit add = edit_of(Kind::kAdd, Lines(c.text).window(0));
        add.x = 5, add.y = 6;
        add.gauge = "K!B";
        EXPECT_EQ(edit_panel_text(c.text, add), c.want) << c.text;
    }
}

TEST(PanelEdit, FormsOfNumbers) {
    std::string text =
        "[Window Titles]\nWindow00=M\nWindow01=P\n[Window00]\nsize_mm=640, 480 // wide\ngauge00=K!A, 1.5, 2, 3\n"
        "[Window01]\nwindow_pos=0,1\nwindow_size=0.250,0.5\n";
    Lines l(text);
    PanelEdit size = edit_of(Kind::kSet, l.window(0));
    size.key = "size_mm";
    size.numbers = {700};  // fewer numbers than the line has: the rest goes
    PanelEdit pos = edit_of(Kind::kSet, l.window(1));
    pos.key = "window_pos";
    pos.numbers = {0.53, 0.00001};  // fractions where the file wrote whole ones
    PanelEdit wsize = edit_of(Kind::kSet, l.window(1));
    wsize.key = "window_size";
    wsize.numbers = {0.3125, 0.5};  // more decimals where the value needs them
    EXPECT_EQ(edit_panel_text(text, {size, pos, wsize, place(l.gauge(0, 0), -0.01, -3, 3.4)}),
              "[Window Titles]\nWindow00=M\nWindow01=P\n[Window00]\nsize_mm=700 // wide\ngauge00=K!A, -0.01, -3, 3\n"
              "[Window01]\nwindow_pos=0.53,0\nwindow_size=0.3125,0.5\n");
    // A size below half a unit in a whole-number line keeps its decimals: 0 would be a gauge that draws nothing.
    EXPECT_EQ(edit_panel_text(text, place(l.gauge(0, 0), 1, 2, 0.3, 0.04)),
              "[Window Titles]\nWindow00=M\nWindow01=P\n[Window00]\nsize_mm=640, 480 // wide\ngauge00=K!A, 1.0, 2, 0.3, 0.04\n"
              "[Window01]\nwindow_pos=0,1\nwindow_size=0.250,0.5\n");
}

TEST(PanelEdit, RefusesLinesThatAreNotWhatTheEditNames) {
    std::string text = fixture("latin1_crlf.cfg");
    Lines l(text);
    PanelEdit bad_add = edit_of(Kind::kAdd, l.window(0));
    bad_add.gauge = "K!A, 1, 2";  // fields of its own would shift the place
    PanelEdit no_section = edit_of(Kind::kSet, l.gauge(0, 0));
    no_section.key = "zorder";
    no_section.numbers = {1};
    for (const PanelEdit& e : {place(l.window(0), 1, 2), place(999, 1, 2), bad_add, no_section,
                               edit_of(Kind::kRemove, l.window(1))})
        EXPECT_THROW(edit_panel_text(text, e), EditError) << static_cast<int>(e.kind) << " " << e.line;
}

}  // namespace
