// serve_frames_test.cpp - the live page's frames: the first covers the
// whole image at any width, an unchanged panel sends nothing, and a change
// sends only rectangles around what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frames.h"
#include "session.h"

namespace {

struct Rect {
    int x, y, w, h;
};

unsigned get16(const std::string& m, std::size_t at) {
    return static_cast<unsigned char>(m[at]) | static_cast<unsigned char>(m[at + 1]) << 8;
}

// The rectangles of a frame message, checked for size as they are read.
std::vector<Rect> rects(const std::string& m, int& width, int& height) {
    width = static_cast<int>(get16(m, 4));
    height = static_cast<int>(get16(m, 6));
    std::vector<Rect> out;
    std::size_t at = 10;
    for (unsigned i = 0, n = get16(m, 8); i < n; ++i) {
        Rect r{int(get16(m, at)), int(get16(m, at + 2)), int(get16(m, at + 4)), int(get16(m, at + 6))};
        std::size_t bytes = get16(m, at + 8) | std::size_t(get16(m, at + 10)) << 16;
        EXPECT_EQ(m.compare(at + 13, 3, "PNG"), 0);
        EXPECT_LE(r.x + r.w, width);
        EXPECT_LE(r.y + r.h, height);
        out.push_back(r);
        at += 12 + bytes;
    }
    EXPECT_EQ(at, m.size());
    return out;
}

TEST(ServeFrames, SendsTheWholeImageFirstThenOnlyWhatChanged) {
    app::Options o;
    o.scenario = serve::kNoFlight;
    serve::Session session(o);
    for (int width : {1000, 1280, 333}) {
        SCOPED_TRACE(width);
        serve::View view(session.panel(), width, false);
        int w = 0, h = 0;
        long covered = 0;
        for (const Rect& r : rects(view.frame(1), w, h)) covered += long(r.w) * r.h;
        EXPECT_EQ(w, width);
        EXPECT_EQ(covered, long(w) * h);  // runs never overlap
        EXPECT_TRUE(view.frame(2).empty());
    }
    // The Asi's readout flipped on: only rectangles over the Asi change.
    serve::View view(session.panel(), 1024, false);
    view.frame(1);
    const auto* asi = session.panel().find("Asi");
    ASSERT_NE(asi, nullptr);
    session.host().variables().set_f64(61, 150);
    asi->gauge->click(150, 200);
    session.host().frame(1);
    int w = 0, h = 0;
    std::vector<Rect> changed = rects(view.frame(2), w, h);
    ASSERT_FALSE(changed.empty());
    double k = view.scale();
    for (const Rect& r : changed) {
        EXPECT_GE(r.x + r.w, asi->x * k - serve::kTilePixels);
        EXPECT_LE(r.x, (asi->x + asi->width) * k + serve::kTilePixels);
        EXPECT_LE(r.y, (asi->y + asi->height) * k + serve::kTilePixels);
    }
}

// A palette picture: a PNG no larger than asked, never enlarged.
TEST(ServeFrames, PalettePicturesAreSmallPngs) {
    app::Options o;
    o.scenario = serve::kNoFlight;
    serve::Session session(o);
    const host::Gauge* asi = session.palette_instance("Kestrum", "Asi");
    ASSERT_NE(asi, nullptr);
    for (int pixels : {112, 100000}) {
        std::string png = serve::gauge_picture(*asi, pixels);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
        auto be32 = [&](std::size_t at) {
            return static_cast<int>(static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
                                    static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
        };
        EXPECT_EQ(std::max(be32(16), be32(20)), std::min(pixels, std::max(asi->width(), asi->height())));
    }
}

// A gauge moved in the editor places the panel anew: the view that follows
// the dropped one sends only the tiles around the gauge's old and new
// places, and the page then holds the new picture exactly.
TEST(ServeFrames, APanelPlacedAnewSendsOnlyWhatMoved) {
    app::Options o;
    o.scenario = serve::kNoFlight;
    serve::Session session(o);
    auto view = std::make_unique<serve::View>(session.panel(), 1024, false);
    view->frame(1);
    serve::View::Kept kept;
    auto generation = session.generation();
    session.before_reload = [&] {
        kept = view->take_kept();
        view.reset();
    };
    const auto* asi = session.panel().find("Asi");
    ASSERT_NE(asi, nullptr);
    double old_x = asi->x;
    std::string move = "place " + std::to_string(asi->line->line) + " " + std::to_string(asi->line->x + 40) + " " +
                       std::to_string(asi->line->y) + " - -";
    ASSERT_EQ(session.edit("edit " + std::to_string(session.edit_revision()) + " " + move), "");
    ASSERT_EQ(session.generation(), generation);  // placed anew, not loaded again
    ASSERT_FALSE(view);
    view = std::make_unique<serve::View>(session.panel(), 1024, false);
    view->resume(std::move(kept), true);
    int w = 0, h = 0;
    std::vector<Rect> changed = rects(view->frame(2), w, h);
    ASSERT_FALSE(changed.empty());
    double k = view->scale();
    asi = session.panel().find("Asi");
    for (const Rect& r : changed) {
        EXPECT_GE(r.x + r.w, old_x * k - serve::kTilePixels);
        EXPECT_LE(r.x, (asi->x + asi->width) * k + serve::kTilePixels);
    }
    serve::View fresh(session.panel(), 1024, false);
    fresh.frame(1);
    EXPECT_TRUE(view->take_kept().pixels == fresh.take_kept().pixels);
}

}  // namespace
