// frames.cpp - what a frame of the default flight costs, drawn and encoded.
//
// In one process, the default panel flies the built-in flight's first
// minute at 30 frames a second; each frame is drawn at each width three
// ways, taking turns (the order rotates from frame to frame):
//   renderer  panelhost's PanelRenderer::update, drawing only what changed;
//   plain     a plain Cairo composition of the same frame: every layer of
//             every visible window drawn every frame, bilinear;
//   memcpy    a copy of the frame's pixels.
// Then it encodes the frames: PNG as `run` writes them now (libdeflate,
// identical frames not encoded again), PNG as `run` wrote them before
// (zlib level 1, every frame), and the two videos `run --video` writes.
//
// usage: frames_bench [--seconds S] [--widths W,W...] [--png-every N]
#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "config.h"
#include "panel.h"
#include "panel_render.h"
#include "png_writer.h"
#include "scenario.h"
#include "timeline.h"
#include "video_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double mean(const std::vector<double>& v) { return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }

// The plain composition: the screen, and each visible window's background
// bitmap and its gauges with all their elements, every frame.
class PlainCairo {
public:
    explicit PlainCairo(const host::panel::Panel& panel) : panel_(panel) {}

    void draw(cairo_t* cr, double scale) {
        cairo_set_source_rgb(cr, 0.11, 0.12, 0.13);
        cairo_paint(cr);
        cairo_save(cr);
        cairo_scale(cr, scale, scale);
        for (const host::panel::Window& w : panel_.windows()) {
            if (!panel_.visible(w)) continue;
            cairo_save(cr);
            cairo_translate(cr, w.x, w.y);
            cairo_rectangle(cr, 0, 0, w.width, w.height);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 0.16, 0.16, 0.17);
            cairo_paint(cr);
            if (w.background) {
                cairo_save(cr);
                cairo_scale(cr, w.width / w.background->width, w.height / w.background->height);
                cairo_set_source_surface(cr, background(*w.background), 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            for (const host::panel::PlacedGauge& g : w.gauges) {
                if (g.gauge == nullptr) continue;
                cairo_save(cr);
                cairo_translate(cr, g.x, g.y);
                cairo_scale(cr, 1 / g.scale_x(), 1 / g.scale_y());
                host::draw_gauge(cr, *g.gauge, 0, 0, 1.0, cache_);
                cairo_restore(cr);
            }
            cairo_restore(cr);
        }
        cairo_restore(cr);
    }

private:
    cairo_surface_t* background(const host::Bitmap& b) {
        auto it = backgrounds_.find(&b);
        if (it != backgrounds_.end()) return it->second.get();
        Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.width, b.height), cairo_surface_destroy);
        cairo_surface_flush(s.get());
        for (int y = 0; y < b.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s.get()) +
                                                         static_cast<std::size_t>(y) * cairo_image_surface_get_stride(s.get()));
            for (int x = 0; x < b.width; ++x) {
                const std::uint8_t* p = b.pixel(x, y);
                bool drawn = p[0] || p[1] || p[2];
                row[x] = drawn ? 0xff000000u | p[0] << 16 | p[1] << 8 | p[2] : 0;
            }
        }
        cairo_surface_mark_dirty(s.get());
        return backgrounds_.emplace(&b, std::move(s)).first->second.get();
    }

    const host::panel::Panel& panel_;
    host::RenderCache cache_;
    std::map<const host::Bitmap*, Surface> backgrounds_;
};

// A PNG as `run` wrote it before: the same rows and filter, zlib level 1.
std::size_t zlib_png_bytes(cairo_surface_t* s) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    std::size_t row = static_cast<std::size_t>(w) * 3 + 1;
    std::vector<unsigned char> raw(row * h), above(row - 1, 0), here(row - 1);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            here[x * 3] = static_cast<unsigned char>(src[x] >> 16);
            here[x * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
            here[x * 3 + 2] = static_cast<unsigned char>(src[x]);
        }
        raw[row * y] = 2;
        for (std::size_t i = 0; i + 1 < row; ++i) raw[row * y + 1 + i] = static_cast<unsigned char>(here[i] - above[i]);
        above.swap(here);
    }
    uLongf size = compressBound(raw.size());
    std::vector<unsigned char> out(size);
    compress2(out.data(), &size, raw.data(), raw.size(), 1);
    return size + 57;  // signature, IHDR, IDAT and IEND framing
}

struct Width {
    int pixels;
    double scale;
    std::unique_ptr<host::PanelRenderer> renderer;
    std::unique_ptr<PlainCairo> plain;
    Surface plain_surface{nullptr, cairo_surface_destroy};
    std::vector<std::uint32_t> copy;
    std::vector<double> renderer_ms, plain_ms, memcpy_ms, unchanged_ms, changed_ms, changed_share;
    std::vector<double> png_ms, png_bytes, zlib_ms, zlib_bytes;
    std::size_t identical = 0, frames = 0;
    std::unique_ptr<app::VideoWriter> h264, vp9;
};

const char* met(bool ok) { return ok ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    std::vector<int> widths = {1280, 2560};
    int png_every = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--seconds") seconds = std::stod(value);
        else if (flag == "--png-every") png_every = std::max(1, std::stoi(value));
        else if (flag == "--widths") {
            widths.clear();
            for (std::size_t at = 0; at < value.size();) {
                std::size_t comma = value.find(',', at);
                widths.push_back(std::stoi(value.substr(at, comma - at)));
                at = comma == std::string::npos ? value.size() : comma + 1;
            }
        } else {
            std::fprintf(stderr, "usage: frames_bench [--seconds S] [--widths W,W...] [--png-every N]\n");
            return 2;
        }
    }
    const double fps = 30;
    host::Host host;
    host::panel::PanelOptions options;
    options.module_dir = GAUGE_DIR;
    options.resources = RESOURCES_DIR;
    host::panel::Panel panel(host, host::panel::read_panel_config(std::string(SOURCE_DIR) + "/panels/default/panel.cfg"),
                             options);
    const flight::Scenario& scenario = flight::default_scenario();
    flight::Timeline timeline(host, &panel, scenario);
    std::filesystem::path videos = std::filesystem::temp_directory_path() / "panelhost_frames_bench";
    std::filesystem::create_directories(videos);

    std::vector<Width> all;
    for (int px : widths) {
        Width w;
        w.pixels = px;
        w.scale = px / panel.screen_width();
        w.renderer = std::make_unique<host::PanelRenderer>(panel);
        w.plain = std::make_unique<PlainCairo>(panel);
        int h = host::panel_image_height(panel, w.scale);
        w.plain_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, px, h));
        w.h264 = std::make_unique<app::VideoWriter>((videos / ("w" + std::to_string(px) + ".mp4")).string(), px, h, fps);
        w.vp9 = std::make_unique<app::VideoWriter>((videos / ("w" + std::to_string(px) + ".webm")).string(), px, h, fps);
        all.push_back(std::move(w));
    }

    // Would turned needles kept by angle pay? Only if the angles a redrawn
    // gauge's needles stand at came back often: counted for a cache that
    // never forgets.
    std::map<const host::Gauge*, std::string> needle_keys;
    std::set<std::tuple<const host::Gauge*, std::size_t, std::uint64_t>> angles_seen;
    std::size_t needle_draws = 0, needle_repeats = 0;
    auto count_needles = [&] {
        for (const host::panel::Window& w : panel.windows()) {
            if (!panel.visible(w)) continue;
            for (const host::panel::PlacedGauge& g : w.gauges) {
                if (g.gauge == nullptr) continue;
                std::string key;
                host::append_draw_key(*g.gauge, host::GaugeLayer::kMoving, key);
                std::string& last = needle_keys[g.gauge];
                if (key == last) continue;
                last = key;
                const auto& elements = g.gauge->elements();
                for (std::size_t k = 0; k < elements.size(); ++k) {
                    if (elements[k].element->kind != frame::kNeedle || elements[k].hidden) continue;
                    std::uint64_t bits;
                    std::memcpy(&bits, &elements[k].drawn_angle, sizeof bits);
                    ++needle_draws;
                    needle_repeats += !angles_seen.insert({g.gauge, k, bits}).second;
                }
            }
        }
    };

    const int total = static_cast<int>(std::floor(seconds * fps + 1e-9)) + 1;
    std::printf("panelhost frames: the default flight's first %g s at %g fps, %d frames at each width, in one process;\n"
                "each frame drawn by the renderer, by a plain Cairo composition and as a memcpy, taking turns\n\n",
                seconds, fps, total);
    std::fflush(stdout);
    for (int i = 0; i < total; ++i) {
        timeline.advance_to(i / fps);
        count_needles();
        for (Width& w : all) {
            host::PanelImage image;
            image.scale = w.scale;
            image.blend = timeline.blend();
            for (int turn = 0; turn < 3; ++turn) {
                switch ((turn + i) % 3) {
                case 0: {
                    auto t = Clock::now();
                    const host::FrameChanges& c = w.renderer->update(image);
                    double ms = ms_since(t);
                    w.renderer_ms.push_back(ms);
                    if (i == 0) break;  // the first frame composes everything once
                    if (c.identical()) {
                        ++w.identical;
                        w.unchanged_ms.push_back(ms);
                    } else {
                        double area = 0;
                        for (const host::PixelRect& r : c.rects) area += static_cast<double>(r.width) * r.height;
                        w.changed_ms.push_back(ms);
                        w.changed_share.push_back(
                            area / (static_cast<double>(w.pixels) * cairo_image_surface_get_height(w.renderer->frame())));
                    }
                    break;
                }
                case 1: {
                    auto t = Clock::now();
                    cairo_t* cr = cairo_create(w.plain_surface.get());
                    w.plain->draw(cr, w.scale);
                    cairo_destroy(cr);
                    cairo_surface_flush(w.plain_surface.get());
                    w.plain_ms.push_back(ms_since(t));
                    break;
                }
                default: {
                    cairo_surface_t* f = w.renderer->frame();
                    if (f == nullptr) break;
                    auto t = Clock::now();
                    std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(f)) *
                                        cairo_image_surface_get_height(f);
                    w.copy.resize(bytes / 4);
                    std::memcpy(w.copy.data(), cairo_image_surface_get_data(f), bytes);
                    w.memcpy_ms.push_back(ms_since(t));
                    break;
                }
                }
            }
        }
        // Encoding, outside the drawing's turns: every frame into the
        // videos, a sample of them as PNG.
        for (Width& w : all) {
            ++w.frames;
            w.h264->write(w.renderer->frame());
            w.vp9->write(w.renderer->frame());
            if (i % png_every != 0) continue;
            auto t = Clock::now();
            std::vector<unsigned char> png = host::encode_png(w.renderer->frame());
            w.png_ms.push_back(ms_since(t));
            w.png_bytes.push_back(static_cast<double>(png.size()));
            t = Clock::now();
            w.zlib_bytes.push_back(static_cast<double>(zlib_png_bytes(w.renderer->frame())));
            w.zlib_ms.push_back(ms_since(t));
        }
        if (i % 300 == 0) std::fprintf(stderr, "frames: %d/%d\n", i, total);
    }

    bool all_met = true;
    for (Width& w : all) {
        w.h264->finish();
        w.vp9->finish();
        int h = cairo_image_surface_get_height(w.renderer->frame());
        double r = mean(w.renderer_ms), p = mean(w.plain_ms), m = mean(w.memcpy_ms);
        double unchanged = mean(w.unchanged_ms);
        double worst_unchanged = w.unchanged_ms.empty() ? 0 : *std::max_element(w.unchanged_ms.begin(), w.unchanged_ms.end());
        std::printf("width %d (%dx%d)\n", w.pixels, w.pixels, h);
        std::printf("  renderer      mean %7.3f ms a frame (the first, composing everything: %.1f ms)\n", r, w.renderer_ms[0]);
        std::printf("  plain Cairo   mean %7.3f ms a frame\n", p);
        std::printf("  memcpy        mean %7.3f ms a frame\n", m);
        std::printf("  ratio renderer / plain Cairo %.3f (target at most 0.333: %s); plain Cairo / memcpy %.0f; renderer / memcpy %.1f\n",
                    r / p, met(r / p <= 1.0 / 3), p / m, r / m);
        std::printf("  unchanged frames: %zu of %zu (%.0f%%), mean %.3f ms, worst %.3f ms (target under 0.5 ms: %s)\n",
                    w.identical, w.frames - 1, 100.0 * w.identical / (w.frames - 1), unchanged, worst_unchanged,
                    met(unchanged < 0.5));
        all_met = all_met && r / p <= 1.0 / 3 && unchanged < 0.5;
        // Changed frames by the share of the image that changed.
        const double edges[] = {0, 0.01, 0.02, 0.05, 0.10, 0.25, 1.01};
        std::printf("  changed frames by the share of pixels changed:\n");
        for (int b = 0; b + 1 < 7; ++b) {
            std::vector<double> ms, share;
            for (std::size_t k = 0; k < w.changed_ms.size(); ++k)
                if (w.changed_share[k] >= edges[b] && w.changed_share[k] < edges[b + 1]) {
                    ms.push_back(w.changed_ms[k]);
                    share.push_back(w.changed_share[k]);
                }
            if (ms.empty()) continue;
            std::printf("    %3.0f%% to %3.0f%%: %4zu frames, mean %.2f%% changed, %.3f ms (plain Cairo %.3f ms)\n",
                        edges[b] * 100, std::min(edges[b + 1], 1.0) * 100, ms.size(), mean(share) * 100, mean(ms), p);
        }
        double png_frame = mean(w.png_bytes), zlib_frame = mean(w.zlib_bytes);
        double encoded = static_cast<double>(w.frames - w.identical);
        double png_total = png_frame * encoded, zlib_total = zlib_frame * w.frames;
        double h264 = static_cast<double>(w.h264->bytes()), vp9 = static_cast<double>(w.vp9->bytes());
        std::printf("  encoding (PNG figures from every %d%s frame):\n", png_every, png_every == 1 ? "" : "th");
        std::printf("    PNG before (zlib 1, every frame)       %6.1f ms, %8.0f bytes a frame, %7.1f MB in all\n",
                    mean(w.zlib_ms), zlib_frame, zlib_total / 1e6);
        std::printf("    PNG now (libdeflate %d, changed frames) %6.1f ms, %8.0f bytes a frame, %7.1f MB in all (%zu frames)\n",
                    host::kPngCompression, mean(w.png_ms), png_frame, png_total / 1e6, static_cast<std::size_t>(encoded));
        std::printf("    H.264 video                            %6.1f ms, %8.0f bytes a frame, %7.2f MB in all: %.0f times smaller than PNG before (target 10: %s)\n",
                    w.h264->busy_seconds() * 1000 / w.frames, h264 / w.frames, h264 / 1e6, zlib_total / h264,
                    met(zlib_total / h264 >= 10));
        std::printf("    VP9 video                              %6.1f ms, %8.0f bytes a frame, %7.2f MB in all: %.0f times smaller than PNG before\n\n",
                    w.vp9->busy_seconds() * 1000 / w.frames, vp9 / w.frames, vp9 / 1e6, zlib_total / vp9);
        all_met = all_met && zlib_total / h264 >= 10;
    }
    std::printf("needles of redrawn gauges: %zu drawn, %zu (%.1f%%) at an angle the same needle had stood at before\n",
                needle_draws, needle_repeats, needle_draws ? 100.0 * needle_repeats / needle_draws : 0.0);
    std::printf("targets: %s\n", all_met ? "all met" : "NOT all met");
    std::error_code ec;
    std::filesystem::remove_all(videos, ec);
    return 0;
}
