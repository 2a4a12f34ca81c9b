// vor_scale_test.cpp - the course deviation indicators read true: drawn by
// the host's renderer, each needle at zero runs through the centre of the
// ring, and at each fifth of full scale from 2/5 to 5/5, on both sides, it
// runs through the centre of a dot of its scale; the first fifth lies on
// the ring's line. The needles' geometry comes from their calibration
// tables, so this measures the artwork against the tables.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gauge_fixture.h"
#include "render.h"

namespace {

using testing_support::GaugeOnHost;

constexpr int kSize = 302;  // the faces' size

struct Picture {
    std::vector<int> light;  // r + g + b of each pixel
    int at(int x, int y) const { return light[static_cast<std::size_t>(y) * kSize + x]; }
};

// The gauge as the host draws it at scale 1, the needles settled.
Picture draw(GaugeOnHost& g, std::uint32_t course_token, double course, double glideslope) {
    g.host().variables().set_f64(course_token, course);
    g.host().variables().set_f64(850, glideslope);
    for (int i = 0; i < 12; ++i) g.host().frame(host::kStepFrameSeconds);
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(s.get()), cairo_destroy);
    host::draw_gauge(cr.get(), g.gauge(), 0, 0, 1);
    cairo_surface_flush(s.get());
    Picture p;
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            p.light.push_back(int(v >> 16 & 0xff) + int(v >> 8 & 0xff) + int(v & 0xff));
        }
    return p;
}

// A needle's centre line: the line through the pixels that its picture
// lights over another one's (where the plate under it is white too, the
// two agree and the pixel drops out), fitted by their principal axis.
struct Line {
    double cx = 0, cy = 0, dx = 0, dy = 0;
    double x_at(double y) const { return cx + (y - cy) / dy * dx; }
    double y_at(double x) const { return cy + (x - cx) / dx * dy; }
};

Line needle_line(const Picture& with, const Picture& without) {
    double w = 0, sx = 0, sy = 0;
    std::vector<std::pair<int, double>> lit;  // pixel index, weight
    for (int i = 0; i < kSize * kSize; ++i) {
        const int d = with.light[i] - without.light[i];
        if (d < 150) continue;
        lit.push_back({i, d});
        w += d, sx += d * (i % kSize + 0.5), sy += d * (i / kSize + 0.5);
    }
    Line l;
    if (w == 0) return l;
    l.cx = sx / w, l.cy = sy / w;
    double xx = 0, xy = 0, yy = 0;
    for (auto [i, d] : lit) {
        const double x = i % kSize + 0.5 - l.cx, y = i / kSize + 0.5 - l.cy;
        xx += d * x * x, xy += d * x * y, yy += d * y * y;
    }
    const double a = 0.5 * std::atan2(2 * xy, xx - yy);
    l.dx = std::cos(a), l.dy = std::sin(a);
    return l;
}

// The white marks of the plate: groups of touching light pixels.
struct Mark {
    double x = 0, y = 0;  // centroid
    int left = kSize, right = -1, top = kSize, bottom = -1;
};

std::vector<Mark> marks(const Picture& p, int x0, int y0, int x1, int y1) {
    std::vector<int> seen(p.light.size(), 0);
    std::vector<Mark> out;
    auto light = [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1 && p.at(x, y) >= 3 * 140; };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!light(x, y) || seen[y * kSize + x]) continue;
            Mark m;
            double w = 0;
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[y * kSize + x] = 1;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                const double v = p.at(px, py);
                w += v, m.x += v * (px + 0.5), m.y += v * (py + 0.5);
                m.left = std::min(m.left, px), m.right = std::max(m.right, px);
                m.top = std::min(m.top, py), m.bottom = std::max(m.bottom, py);
                for (auto [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}})
                    if (light(nx, ny) && !seen[ny * kSize + nx]) {
                        seen[ny * kSize + nx] = 1;
                        todo.push_back({nx, ny});
                    }
            }
            m.x /= w, m.y /= w;
            out.push_back(m);
        }
    return out;
}

// The mean distance of a ring's light from its centre.
double mid_radius(const Picture& p, const Mark& m) {
    double w = 0, d = 0;
    for (int y = m.top; y <= m.bottom; ++y)
        for (int x = m.left; x <= m.right; ++x)
            if (p.at(x, y) >= 3 * 140) w += p.at(x, y), d += p.at(x, y) * std::hypot(x + 0.5 - m.x, y + 0.5 - m.y);
    return d / w;
}

const Mark* nearest(const std::vector<Mark>& ms, double x, double y) {
    const Mark* best = nullptr;
    double d = 1e9;
    for (const Mark& m : ms)
        if (std::hypot(m.x - x, m.y - y) < d) d = std::hypot(m.x - x, m.y - y), best = &m;
    return best;
}

// How far a needle may miss the centre of its mark, in gauge pixels.
constexpr double kTolerance = 1.0;
// How far the needle's centre may stand from the middle of the ring's line
// at the first fifth: the bar touches the line.
constexpr double kOnRing = 3.0;

struct Gauge {
    const char* name;
    std::uint32_t course_token;
    double full_scale;  // the course needle's value at full scale right
    bool glideslope;
};

class VorScale : public ::testing::TestWithParam<Gauge> {};

TEST_P(VorScale, NeedlesRunThroughTheRingAndTheDots) {
    const Gauge& gauge = GetParam();
    GaugeOnHost g("Navrel", gauge.name);
    const double full = gauge.full_scale;
    // The course needle swung right (down the other side), the glideslope
    // needle down: neither crosses the centre of the plate.
    const Picture away = draw(g, gauge.course_token, full, 1);
    const Picture away_left = draw(g, gauge.course_token, -full, 1);
    const Line course0 = needle_line(draw(g, gauge.course_token, 0, 1), away);
    ASSERT_NEAR(std::fabs(course0.dy), 1, 1e-3) << "the course needle hangs straight down at 0";

    // The ring's centre lies on the course needle at 0, and in Vor1 on the
    // glideslope needle at 0.
    const std::vector<Mark> centre = marks(away, 110, 120, 190, 190);
    const Mark* ring = nearest(centre, course0.x_at(155), 155);
    ASSERT_NE(ring, nullptr);
    const double radius = mid_radius(away, *ring);
    EXPECT_GT(radius, 5) << "a ring, not a dot";
    EXPECT_NEAR(ring->x, course0.x_at(ring->y), kTolerance) << "course needle at 0 off the ring";
    const double row = ring->y;

    // The course dots: four either side on the ring's row, and nothing else
    // white on that row between the plate's edges.
    const Picture plate_left = away, plate_right = away_left;
    // (The plate's edge lies 84 pixels either side of the ring; Vor1's
    // glideslope needle starts on the row at x 75.)
    int on_row = 0;
    for (const Mark& m : marks(plate_left, 82, int(row) - 4, ring->left, int(row) + 5)) on_row += std::fabs(m.y - row) < 3;
    for (const Mark& m : marks(plate_right, ring->right + 1, int(row) - 4, 232, int(row) + 5))
        on_row += std::fabs(m.y - row) < 3;
    EXPECT_EQ(on_row, 8) << "four dots either side of the ring";
    for (int side : {1, -1})
        for (int k = 1; k <= 5; ++k) {
            const double v = side * full * k / 5;
            SCOPED_TRACE(std::string(gauge.name) + " course " + std::to_string(v));
            const Line l = needle_line(draw(g, gauge.course_token, v, 1), side > 0 ? away_left : away);
            const double x = l.x_at(row);
            if (k == 1) {
                // The first fifth: the bar on the ring's line.
                EXPECT_NEAR(std::fabs(x - ring->x), radius, kOnRing);
                continue;
            }
            const std::vector<Mark> dots = marks(side > 0 ? plate_right : plate_left, 66, int(row) - 4, 236,
                                                 int(row) + 5);
            const Mark* dot = nearest(dots, x, row);
            ASSERT_NE(dot, nullptr);
            EXPECT_NEAR(dot->y, row, kTolerance) << "dot off the row";
            EXPECT_NEAR(l.x_at(dot->y), dot->x, kTolerance) << "needle misses the dot at " << dot->x;
        }

    if (!gauge.glideslope) {
        // No glideslope scale: nothing white above or below the ring on
        // its column.
        EXPECT_EQ(marks(away, int(ring->x) - 4, 96, int(ring->x) + 5, ring->top).size(), 0u);
        EXPECT_EQ(marks(away, int(ring->x) - 4, ring->bottom + 1, int(ring->x) + 5, 192).size(), 0u);
        return;
    }
    const Picture up = draw(g, gauge.course_token, full, -1);
    const Line glide0 = needle_line(draw(g, gauge.course_token, full, 0), up);
    ASSERT_NEAR(std::fabs(glide0.dx), 1, 1e-3) << "the glideslope needle lies level at 0";
    EXPECT_NEAR(ring->y, glide0.y_at(ring->x), kTolerance) << "glideslope needle at 0 off the ring";
    const double column = ring->x;
    int on_column = 0;
    for (const Picture* p : {&up, &away}) {
        const bool below = p == &up;
        for (const Mark& m : marks(*p, int(column) - 5, below ? ring->bottom + 1 : 96, int(column) + 6,
                                   below ? 196 : ring->top))
            on_column += std::fabs(m.x - column) < 3;
    }
    EXPECT_EQ(on_column, 8) << "four dots above and below the ring";
    for (int side : {1, -1})
        for (int k = 1; k <= 5; ++k) {
            const double v = side * k / 5.0;
            SCOPED_TRACE(std::string("glideslope ") + std::to_string(v));
            const Line l = needle_line(draw(g, gauge.course_token, full, v), side > 0 ? up : away);
            const double y = l.y_at(column);
            if (k == 1) {
                EXPECT_NEAR(std::fabs(y - ring->y), radius, kOnRing);
                continue;
            }
            const std::vector<Mark> dots =
                marks(side > 0 ? up : away, int(column) - 5, 96, int(column) + 6, 196);
            const Mark* dot = nearest(dots, column, y);
            ASSERT_NE(dot, nullptr);
            EXPECT_NEAR(dot->x, column, kTolerance) << "dot off the column";
            EXPECT_NEAR(l.y_at(dot->x), dot->y, kTolerance) << "needle misses the dot at " << dot->y;
        }
}

INSTANTIATE_TEST_SUITE_P(Gauges, VorScale,
                         ::testing::Values(Gauge{"Vor1", 849, 1, true}, Gauge{"Vor2", 50, 127, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
