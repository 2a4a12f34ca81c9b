// The panel renderer's frames, drawn only where something changed: through
// a flight that moves needles, opens and closes a pop-up and blanks the readouts,
// at its steps and between them,
// each frame matches a full composition of every layer drawn in this same
// process from the same bitmaps, and every pixel that differs from the frame
// before lies in a rectangle the renderer reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "config.h"
#include "panel.h"
#include "panel_render.h"
#include "scenario.h"
#include "timeline.h"

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// An RGB24 surface's pixels, row after row.
std::vector<std::uint32_t> pixels_of(cairo_surface_t* s) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * w], cairo_image_surface_get_data(s) + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(w) * 4);
    return out;
}

int channel_difference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)));
    return most;
}

class PanelFrames : public ::testing::Test {
protected:
    PanelFrames()
        : scenario_(flight::default_scenario()),
          panel_(host_, host::panel::read_panel_config(std::string(SOURCE_DIR) + "/panels/default/panel.cfg"), options()),
          // Failure 20 blanks every readout at once.
          timeline_(host_, &panel_, scenario_, {{20, 33.0}}) {}

    static host::panel::PanelOptions options() {
        host::panel::PanelOptions o;
        o.module_dir = GAUGE_DIR;
        o.resources = RESOURCES_DIR;
        return o;
    }

    // The plain composition of the panel as it stands now.
    std::vector<std::uint32_t> composed(const host::PanelImage& image) {
        Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, host::panel_image_width(panel_, image.scale),
                                             host::panel_image_height(panel_, image.scale)),
                  cairo_surface_destroy);
        cairo_t* cr = cairo_create(s.get());
        host::PanelRenderer(panel_).draw(cr, image);
        cairo_destroy(cr);
        return pixels_of(s.get());
    }

    flight::Scenario scenario_;
    host::Host host_;
    host::panel::Panel panel_;
    flight::Timeline timeline_;
};

TEST_F(PanelFrames, MatchFullCompositionAndReportEveryChange) {
    ASSERT_TRUE(panel_.diagnostics().empty());
    host::PanelRenderer renderer(panel_);
    host::PanelImage image;
    image.scale = 720 / panel_.screen_width();
    const int width = host::panel_image_width(panel_, image.scale);
    std::vector<std::uint32_t> before;
    int identical = 0, partial = 0, whole = 0;
    bool popup_seen = false;
    // Every second through the engine start, a pop-up opened (0:28)
    // and closed (0:44), and the failure; a few frames at the flight's
    // own rate, where most frames change nothing, and a second at 60 a
    // second, between the steps.
    std::vector<double> times;
    for (double t = 0; t < 2; t += 0.25) times.push_back(t);  // before the master is on: still
    for (double t = 2; t <= 46; t += 1) times.push_back(t);
    for (double t = 46; t <= 47; t += 1.0 / 18) times.push_back(t);
    for (double t = 47; t <= 48; t += 1.0 / 60) times.push_back(t);
    int between = 0;
    for (double t : times) {
        timeline_.advance_to(t);
        image.blend = timeline_.blend();
        between += image.blend < 1;
        const host::FrameChanges& changes = renderer.update(image);
        std::vector<std::uint32_t> now = pixels_of(renderer.frame());
        std::vector<std::uint32_t> full = composed(image);
        ASSERT_EQ(now.size(), full.size());
        int worst = 0;
        for (std::size_t i = 0; i < now.size(); ++i) worst = std::max(worst, channel_difference(now[i], full[i]));
        ASSERT_LE(worst, 2) << "at " << t << " s the frame differs from a full composition";

        if (changes.whole) {
            ++whole;
            ASSERT_EQ(changes.rects.size(), 1u);
        } else if (changes.identical()) {
            ++identical;
        } else {
            ++partial;
        }
        if (!before.empty() && !changes.whole) {
            std::size_t missed = 0;
            for (std::size_t i = 0; i < now.size(); ++i) {
                if (now[i] == before[i]) continue;
                int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
                bool reported = std::any_of(changes.rects.begin(), changes.rects.end(), [&](const host::PixelRect& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                });
                missed += !reported;
            }
            ASSERT_EQ(missed, 0u) << "at " << t << " s changed pixels lie outside the reported rectangles";
        }
        for (const host::panel::Window& w : panel_.windows())
            if (&w != &panel_.windows().front() && panel_.visible(w)) popup_seen = true;
        before = std::move(now);
    }
    EXPECT_TRUE(popup_seen) << "the flight opened no pop-up";
    EXPECT_GT(between, 30);
    // The first frame, the pop-up opening and closing.
    EXPECT_EQ(whole, 3);
    EXPECT_GT(identical, 3);
    EXPECT_GT(partial, 30);
}

// A new scale, the overlay switched on, or a pop-up dragged elsewhere is a
// new layout: the frame is drawn whole and still matches the full
// composition.
TEST_F(PanelFrames, NewScaleOverlayOrPlaceRedrawsTheWhole) {
    host::PanelRenderer renderer(panel_);
    host::PanelImage image;
    host_.toggle_window(1001);
    std::size_t popup = 0;
    for (std::size_t i = 1; i < panel_.windows().size(); ++i)
        if (panel_.windows()[i].config->ident == 1001u) popup = i;
    ASSERT_GT(popup, 0u);
    struct Step {
        double width;
        bool overlay;
        double popup_x;
        bool whole;
    } steps[] = {{500, false, 0, true},    {500, false, 0, false},   {640, false, 0, true},
                 {640, true, 0, true},     {640, true, 0, false},    {640, true, 180, true},
                 {640, false, 180, true},  {640, false, 180, false}, {640, false, 20, true},
                 {640, false, 20, false}};
    for (const Step& s : steps) {
        image.scale = s.width / panel_.screen_width();
        image.mouse_overlay = s.overlay;
        panel_.move_window(popup, s.popup_x, 30);
        const host::FrameChanges& changes = renderer.update(image);
        EXPECT_EQ(changes.whole, s.whole)
            << s.width << (s.overlay ? " with" : " without") << " overlay, pop-up at " << s.popup_x;
        EXPECT_EQ(changes.identical(), !s.whole);
        EXPECT_EQ(cairo_image_surface_get_width(renderer.frame()), host::panel_image_width(panel_, image.scale));
        EXPECT_EQ(pixels_of(renderer.frame()), composed(image));
    }
}

}  // namespace

namespace {

// What a window shows of its own: its background_color where no bitmap
// lies; nothing where that colour is black (the windows beneath show
// through, as through black in a bitmap); an outline where its bitmap is
// missing; and nothing of a gauge of size 0.
TEST(PanelPicture, WindowColoursBlackAndMissingBitmaps) {
    host::panel::PanelOptions o;
    o.module_dir = GAUGE_DIR;
    o.resources = RESOURCES_DIR;
    host::Host h;
    host::panel::Panel p(h,
                         host::panel::parse_panel_config(
                             "[Window Titles]\nWindow00=Main\nWindow01=Hud\nWindow02=Blue\nWindow03=Lost\n"
                             "[Window00]\nsize_mm=400,200\nbackground_color=200,0,0\n"
                             "gauge00=Kestrum!Asi, 300, 20, 0, 0\n"
                             "[Window01]\nsize_mm=100,100\nposition=4\nbackground_color=0,0,0\n"
                             "[Window02]\nsize_mm=100,100\nposition=0\nbackground_color=0,0,255\n"
                             "[Window03]\nsize_mm=100,100\nposition=8\nfile=gone.bmp\n",
                             "p.cfg"),
                         o);
    host::PanelRenderer renderer(p);
    host::PanelImage image;
    Surface frame(renderer.render(image), cairo_surface_destroy);
    std::vector<std::uint32_t> px = pixels_of(frame.get());
    int width = cairo_image_surface_get_width(frame.get());
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * width + x] & 0xffffff; };
    EXPECT_EQ(at(200, 100), 0xc80000u) << "the black pop-up in the middle hides the panel";
    EXPECT_EQ(at(50, 50), 0x0000ffu) << "a coloured pop-up is filled with its colour";
    EXPECT_EQ(at(20, 150), 0xc80000u) << "the panel itself";
    // The lost bitmap's window (300..400, 100..200): outlined and labelled
    // in magenta.
    int magenta = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 300; x < 400; ++x) {
            std::uint32_t c = at(x, y);
            magenta += (c >> 16 & 0xff) > 0xc0 && (c >> 8 & 0xff) < 0x80 && (c & 0xff) > 0xa0;
        }
    EXPECT_GT(magenta, 100);
    EXPECT_EQ(p.windows()[3].missing_background, "gone.bmp");
    // The Asi of size 0 drew nothing over the red.
    EXPECT_EQ(at(300, 20), 0xc80000u);
    EXPECT_EQ(at(305, 25), 0xc80000u);
}

}  // namespace
