// render_commands.cpp - `panelhost render PANEL.cfg` and `panelhost run`:
// a panel flown through a scenario, drawn at one moment or as a run of
// frames with a page that plays them.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "files.h"
#include "flight_log.h"
#include "interrupt.h"
#include "frame_writer.h"
#include "instruments.h"
#include "options.h"
#include "page.h"
#include "panel_command.h"
#include "panel_render.h"
#include "png_writer.h"
#include "progress.h"
#include "run_folder.h"
#include "scenario.h"
#include "steps.h"
#include "timeline.h"
#include "utf8.h"
#include "video_writer.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Wide enough that every readout is legible, small enough that a run of a
// few minutes renders in well under a minute.
constexpr int kDefaultWidth = 1280;
constexpr double kDefaultFps = 3;
// The picture of the mouse areas beside a run's frames: wide enough that
// the labels of neighbouring areas do not cover each other.
constexpr const char* kMouseAreasFile = "mouse_areas.png";
// The flight's numbers, a row a step.
constexpr const char* kFlightLogFile = "flight.csv";
constexpr double kMouseAreasWidth = 2048;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

flight::Scenario scenario_of(const Options& o) {
    return o.scenario.empty() ? flight::default_scenario() : flight::read_scenario(o.scenario);
}

std::vector<flight::TimedFailure> failures_of(const Options& o) {
    std::vector<flight::TimedFailure> out;
    for (const Failure& f : o.failures) out.push_back({f.key, f.time});
    return out;
}

host::PanelImage image_of(const Options& o, const host::panel::Panel& panel) {
    host::PanelImage image;
    // A chosen screen is drawn at its own pixels unless a width is asked for.
    image.scale = (o.width > 0 ? o.width : o.screen_width > 0 ? panel.screen_width() : kDefaultWidth) / panel.screen_width();
    // A run's frames at a higher density: more pixels, the page's size the same.
    image.scale *= o.density;
    image.mouse_overlay = o.mouse_overlay;
    // A screen far taller than it is wide would make an image no one can
    // hold in memory.
    if (auto problem = host::screen_pixels_problem(panel, image.scale))
        throw host::UsageError(*problem + "; choose a smaller --width");
    return image;
}

// Where the page finds a file of the run, relative to the page's folder.
std::string page_link(const std::string& out, const std::string& file) {
    std::error_code ec;
    fs::path from = fs::weakly_canonical(fs::absolute(out), ec);
    fs::path to = fs::weakly_canonical(fs::absolute(file), ec);
    fs::path rel = to.lexically_relative(from);
    return (rel.empty() ? to : rel).generic_string();
}

std::string frame_name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", i);
    return name;
}

// A run larger than this is said before it starts, and needs
// --allow-large: a day's scenario at 60 frames a second would otherwise
// fill a disk unasked. A video's bytes are the encoder's; its frames count.
void check_run_size(const Options& o, int frames, int width, int height) {
    double bytes = static_cast<double>(frames) * width * height * host::kPngBytesPerPixelEstimate;
    if (o.allow_large) return;
    if (frames > host::kMaxRunFrames)
        throw host::UsageError("run: " + std::to_string(frames) + " frames is above the " +
                               std::to_string(host::kMaxRunFrames) +
                               " a run writes unasked; give --allow-large, or a lower --fps or a shorter scenario");
    if (o.video.empty() && bytes > host::kMaxRunBytes)
        throw host::UsageError("run: about " + std::to_string(static_cast<long long>(bytes / 1e6)) + " MB of frames (" +
                               std::to_string(frames) + " of " + std::to_string(width) + " x " + std::to_string(height) +
                               ") is above the " + std::to_string(static_cast<long long>(host::kMaxRunBytes / 1e6)) +
                               " MB a run writes unasked; give --allow-large, or a lower --fps or --width");
}

double round_to(double v, double step) { return std::round(v / step) * step; }

// The flight's state beside each frame: what the gauges should be showing.
const std::vector<std::string> kColumns = {
    "airspeed (kt)",  "altitude (ft, indicated)", "vertical speed (ft/min)", "heading (mag)",
    "track (mag)",    "ground speed (kt)",        "height above ground (ft)", "engine (rpm)",
    "manifold (inHg)", "fuel flow (gal/h)",       "volts",                    "air temperature (C)",
    "NAV1 deviation (full scale 1)", "NAV1 glideslope (full scale 1)", "NAV1 DME (nm)", "NAV2 deviation (full scale 1)",
    "NAV2 DME (nm)",  "ADF relative bearing",
};

std::vector<double> values_of(const flight::Timeline& t, const host::VariableStore& store) {
    const flight::Aircraft& a = t.aircraft();
    const flight::NavReading& n1 = t.instruments().nav(0);
    const flight::NavReading& n2 = t.instruments().nav(1);
    double none = std::nan("");
    double var = a.scenario().variation;
    return {
        round_to(a.ias_kt(), 0.1),
        round_to(store.number(flight::token::kAltitude), 1),
        round_to(a.vertical_fpm(), 1),
        round_to(a.heading_mag(), 0.1),
        round_to(flight::wrap360(a.track_true() - var), 0.1),
        round_to(a.ground_speed_kt(), 0.1),
        round_to(a.agl_ft(), 1),
        round_to(a.rpm(), 1),
        round_to(a.manifold_inhg(), 0.01),
        round_to(a.fuel_flow_gph(), 0.1),
        round_to(a.volts(), 0.1),
        round_to(a.air_temperature_c(), 0.1),
        n1.received ? round_to(n1.deviation, 0.001) : none,
        n1.glideslope_received ? round_to(n1.glideslope, 0.001) : none,
        n1.dme_received ? round_to(n1.dme_nm, 0.01) : none,
        n2.received ? round_to(n2.deviation, 0.001) : none,
        n2.dme_received ? round_to(n2.dme_nm, 0.01) : none,
        round_to(store.number(flight::token::kAdfBearing), 0.1),
    };
}

// Claims the video's name for this run, removes what a killed run left
// under it, and refuses a video under one of the names the run writes in
// its folder.
host::OutputLock claim_video(const std::string& video, const RunFolder& folder, const std::vector<std::string>& names) {
    fs::path p(video);
    fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw host::UsageError("--video " + video + ": the folder " + dir.string() + " does not exist");
    if (fs::equivalent(dir, folder.dir(), ec))
        for (const std::string& n : names)
            if (p.filename() == n) throw host::UsageError("--video " + video + ": the run writes " + n + " itself");
    try {
        host::OutputLock lock = host::OutputLock::file(video, "another panelhost run is writing this video");
        host::remove_stale_temporaries(dir.string(), {p.filename().string()});
        return lock;
    } catch (const host::FileError& e) {
        throw host::UsageError(std::string("--video ") + e.what());
    }
}

// What a run stopped half way leaves: every frame already handed to the
// writers, the log to the moment reached, and a page that says so.
void leave_partial_run(RunFolder& folder, PageData& page, const std::set<std::string>& written, FrameWriter* writer,
                       flight::FlightLog& flight_log, const flight::Timeline& timeline, double end,
                       const std::string& why) {
    try {
        if (writer) writer->finish();
    } catch (const std::exception&) {
        // A frame that could not be written: the page lists only those that were.
    }
    std::set<std::string> present;
    for (const std::string& name : written) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(folder.path(name), ec))) present.insert(name);
    }
    std::vector<PageFrame> kept;
    for (const PageFrame& f : page.frames)
        if (f.file.empty() || present.count(f.file)) kept.push_back(f);
    page.frames = std::move(kept);
    if (!page.video.empty()) {
        // The video was not finished, so there is none to show.
        page.video.clear();
        page.files.erase(std::remove_if(page.files.begin(), page.files.end(),
                                        [](const PageLink& l) { return l.label == "video"; }),
                         page.files.end());
        page.frames.clear();
    }
    char at[160];
    std::snprintf(at, sizeof at, " at %.1f s of %.1f s; what is here is the flight to there", timeline.time(), end);
    page.partial = "This run was " + (why.rfind("stopped by ", 0) == 0 ? why : "stopped: " + why) + at + ".";
    for (const flight::Moment& m : timeline.log()) page.events.push_back({m.time, m.text});
    present.insert(kMouseAreasFile);
    try {
        if (!flight_log.finished()) flight_log.finish();
        present.insert(kFlightLogFile);
    } catch (const std::exception&) {
    }
    try {
        write_page(folder.dir(), page);
        present.insert("index.html");
    } catch (const std::exception&) {
    }
    try {
        folder.finish(present);
    } catch (const std::exception&) {
    }
}

}  // namespace

int render_panel_command(const std::vector<std::string>& args) {
    Options o = parse_options(args, Verb::kRender);
    flight::Scenario scenario = scenario_of(o);
    LoadedPanel lp = load_panel(o);
    if (host::was_read(o.out)) throw host::UsageError("--out " + o.out + " is one of the inputs");
    flight::Timeline timeline(*lp.host, lp.panel.get(), scenario, failures_of(o));
    timeline.advance_to(o.at);
    host::PanelRenderer renderer(*lp.panel);
    host::PanelImage image = image_of(o, *lp.panel);
    image.blend = timeline.blend();
    cairo_surface_t* surface = renderer.render(image);
    try {
        host::write_png(surface, o.out);
    } catch (...) {
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_surface_destroy(surface);
    return lp.errors ? 1 : 0;
}

int run_command(const std::vector<std::string>& args) {
    Options o = parse_options(args, Verb::kRun);
    if (o.out.empty()) o.out = "out/run";
    double fps = o.fps > 0 ? o.fps : kDefaultFps;
    flight::Scenario scenario = scenario_of(o);
    LoadedPanel lp = load_panel(o);
    host::PanelImage image = image_of(o, *lp.panel);
    int total = static_cast<int>(std::floor(scenario.end * fps + 1e-9)) + 1;
    check_run_size(o, total, host::panel_image_width(*lp.panel, image.scale),
                   host::panel_image_height(*lp.panel, image.scale));
    if (!o.video.empty() && host::was_read(o.video)) throw host::UsageError("--video " + o.video + " is one of the inputs");

    // Every file the run writes in its folder is claimed before any is
    // written: a name taken by a file no run wrote, or by an input, stops
    // the run here. The folder, and the video's name, are this run's alone
    // while it lasts.
    RunFolder folder(o.out);
    std::vector<std::string> names = {kMouseAreasFile, "index.html", kFlightLogFile};
    for (int i = 0; o.video.empty() && i < total; ++i) names.push_back(frame_name(i));
    std::optional<host::OutputLock> video_lock;
    if (!o.video.empty()) video_lock.emplace(claim_video(o.video, folder, names));
    folder.claim(names);
    std::set<std::string> written = {kMouseAreasFile, "index.html", kFlightLogFile};

    flight::Timeline timeline(*lp.host, lp.panel.get(), scenario, failures_of(o));
    host::PanelRenderer renderer(*lp.panel);
    PageData page;
    page.files.push_back({kFlightLogFile, kFlightLogFile});
    page.title = (scenario.title.empty() ? std::string("panelhost run") : scenario.title) + " - " +
                 fs::path(o.panel.empty() ? default_panel_path() : o.panel).filename().string();
    // The page shows the frames at --width; at --density N they hold N
    // times its pixels each way, and the browser shows them sharp on a
    // screen of that density or a window that wide.
    const int frame_width = host::panel_image_width(*lp.panel, image.scale);
    const int frame_height = host::panel_image_height(*lp.panel, image.scale);
    page.width = static_cast<int>(std::lround(frame_width / static_cast<double>(o.density)));
    page.height = static_cast<int>(std::lround(frame_height / static_cast<double>(o.density)));
    page.fps = fps;
    page.columns = kColumns;

    // The video's file is made before anything is written in the folder:
    // a video that cannot be written stops the run before it starts.
    std::unique_ptr<VideoWriter> video;
    std::unique_ptr<FrameWriter> writer;
    if (!o.video.empty()) {
        video = std::make_unique<VideoWriter>(o.video, frame_width, frame_height, fps);
        page.video = page_link(o.out, o.video);
    } else {
        writer = std::make_unique<FrameWriter>(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), 4);
    }
    folder.begin();
    // The flight's numbers, every step, beside the frames.
    flight::FlightLog flight_log(folder.path(kFlightLogFile));
    flight_log.row(timeline, lp.host->variables());
    timeline.on_step([&](const flight::Timeline& t) { flight_log.row(t, lp.host->variables()); });

    Progress progress("run", total);
    // PNG files are compressed on other threads while this one steps the
    // host and draws the next frame; a frame identical to the one before
    // is not encoded again, the page shows the earlier file. A video takes
    // every frame, its encoder running threads of its own.
    double stepping = 0, drawing = 0;
    int encoded = 0;
    bool started = false;
    double encoding = 0;
    Clock::time_point start = Clock::now();
    try {
        // Where the panel's clicks go, drawn once from the start of the flight
        // and linked from the page.
        {
            host::PanelImage areas = image;
            // At the page's size: the labels' letters keep their size at any --density.
            areas.scale = host::within_screen_pixels(
                *lp.panel, std::max(kMouseAreasWidth / lp.panel->screen_width(), image.scale / o.density));
            areas.mouse_overlay = true;
            cairo_surface_t* surface = host::PanelRenderer(*lp.panel).render(areas);
            try {
                host::write_png(surface, folder.path(kMouseAreasFile));
            } catch (...) {
                cairo_surface_destroy(surface);
                throw;
            }
            cairo_surface_destroy(surface);
            page.files.push_back({kMouseAreasFile, "mouse areas"});
        }
        if (video) page.files.push_back({page.video, "video"});
        for (int i = 0; i < total; ++i) {
            host::check_interrupted();
            double t = i / fps;
            Clock::time_point t0 = Clock::now();
            timeline.advance_to(t);
            image.blend = timeline.blend();
            stepping += seconds_since(t0);
            Clock::time_point t1 = Clock::now();
            const host::FrameChanges& changes = renderer.update(image);
            drawing += seconds_since(t1);
            // The first frame is drawn: only now does an earlier run give way.
            if (i == 0) folder.start(), started = true;
            std::string name;
            if (video) {
                video->write(renderer.frame());
                ++encoded;
            } else if (changes.identical() && !page.frames.empty()) {
                name = page.frames.back().file;
            } else {
                name = frame_name(i);
                writer->write(renderer.copy_frame(), folder.path(name));
                written.insert(name);
                ++encoded;
            }
            page.frames.push_back({name, t, values_of(timeline, lp.host->variables())});
            progress.advance(i + 1);
        }
        if (video) {
            video->finish();
            encoding = video->busy_seconds();
        } else {
            writer->finish();
            encoding = writer->busy_seconds();
        }
        progress.finish();
        flight_log.finish();
        for (const flight::Moment& m : timeline.log()) page.events.push_back({m.time, m.text});
        write_page(folder.dir(), page);
    } catch (const std::exception& e) {
        // Once the earlier run has given way, the folder is left as an
        // honest partial run: the frames written so far, a page that says
        // where and why the run stopped, the flight's numbers to there.
        if (started)
            leave_partial_run(folder, page, written, writer.get(), flight_log, timeline, scenario.end, e.what());
        else
            folder.abandon();
        throw;
    }
    folder.finish(written);
    double all = seconds_since(start);
    std::fprintf(stderr,
                 "run: %d frames of %dx%d at %g fps in %.1f s: %.1f ms a frame (stepping %.1f and drawing %.1f on "
                 "the host's thread, %s %.1f %s)\n",
                 total, frame_width, frame_height, fps, all, all / total * 1000, stepping / total * 1000,
                 drawing / total * 1000, video ? "encoding the video" : "writing", encoding / total * 1000,
                 video ? "on the host's thread and the encoder's" : "on others");
    if (!video)
        std::fprintf(stderr, "run: %d frames encoded, %d identical to the one before and shown from it\n", encoded,
                     total - encoded);
    else
        std::fprintf(stderr, "run: the video %s holds %.1f MB\n", host::shown_text(o.video).c_str(), static_cast<double>(video->bytes()) / 1e6);
    std::fprintf(stderr, "run: open %s\n", host::shown_text((fs::path(o.out) / "index.html").string()).c_str());
    return lp.errors ? 1 : 0;
}

}  // namespace app
