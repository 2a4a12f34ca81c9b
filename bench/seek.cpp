// seek.cpp - what a seek of the live page costs: a session of the default
// panel on an hour's kinematic flight (or the scenario given), seeking
// forward, back and to the end, each timed; before them the session's
// start and how soon the page plays from it (with the flight model, the
// model flies ahead of the picture), and the flight
// computed ahead with its checkpoints, as the server's worker computes it
// while the page plays. Then the same seeks with no checkpoint beyond the
// start (as right after a pin, before the worker computed anything).
//
// usage: seek_bench [--scenario FILE]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "protocol.h"
#include "session.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// An hour of kinematic flight: climb, cruise, turns.
constexpr const char* kHour = R"(panelhost-scenario 1
title An hour of flight
start 38.5 -97.7 1000 90
at 0 master on ; rpm 2400 over 5 ; speed 120 rate 10 ; altitude 5500 rate 700
at 10:00 heading 180 right
at 30:00 heading 270 left
at 50:00 altitude 3000 rate 500
at 1:00:00 end
)";

}  // namespace

int main(int argc, char** argv) {
    std::string scenario;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--scenario") scenario = argv[i + 1];
    std::filesystem::path hour = std::filesystem::temp_directory_path() / "seek_bench_hour.scenario";
    if (scenario.empty()) {
        std::ofstream(hour) << kHour;
        scenario = hour.string();
    }
    app::Options o;
    o.modules = {GAUGE_DIR};
    o.resources = RESOURCES_DIR;
    o.scenario = scenario;
    Clock::time_point t0 = Clock::now();
    serve::Session session(o);
    // Processor time as well as the clock's: on a busy machine the clock
    // says more about the others.
    std::printf("session start (the panel; the flight model starts flying): %.3f s, %.3f s of processor time\n",
                seconds_since(t0), static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
    {
        // The page plays at once: the picture moves as soon as the flight
        // has its first steps, and shows its first second of flight a
        // second later at the earliest.
        serve::Request play;
        play.verb = serve::Verb::kPlay;
        session.apply(play);
        Clock::time_point last = Clock::now();
        double moved = -1;
        while (session.time() < 1.0 && seconds_since(t0) < 120) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Clock::time_point now = Clock::now();
            session.tick(std::chrono::duration<double>(now - last).count());
            last = now;
            if (moved < 0 && session.time() > 0) moved = seconds_since(t0);
        }
        std::printf("the page plays: the picture moves %.3f s after the start, shows 1 s of flight %.3f s after it "
                    "(%.3f s of processor time)\n",
                    moved, seconds_since(t0), static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
        serve::Request pause;
        pause.verb = serve::Verb::kPause;
        session.apply(pause);
    }
    double end = session.end();
    t0 = Clock::now();
    while (session.work(1.0).more) {
    }
    std::printf("the flight computed ahead to %.0f s with its checkpoints: %.3f s, %.1f MB of checkpoints\n",
                session.computed(), seconds_since(t0), session.checkpoint_bytes() / 1e6);
    auto seek = [&](double t, const char* what) {
        serve::Request r;
        r.verb = serve::Verb::kSeek;
        r.value = t;
        Clock::time_point s = Clock::now();
        std::string reply = session.apply(r);
        std::printf("seek to %7.1f s (%s): %.3f s%s%s\n", t, what, seconds_since(s), reply.empty() ? "" : ": ",
                    reply.c_str());
    };
    seek(end * 0.25, "forward, untouched");
    seek(end * 0.5, "forward, untouched");
    seek(end * 0.1, "back");
    seek(end * 0.99, "forward again");
    serve::Request click;
    click.verb = serve::Verb::kPin;
    click.number = 61;
    click.y = 100;
    session.apply(click);
    seek(end * 0.5, "back, right after a pin: the flight computed anew to there");
    seek(end * 0.9, "forward, with the pin: the flight computed on to there");
    t0 = Clock::now();
    while (session.work(1.0).more) {
    }
    std::printf("the rest of the flight computed with the pin: %.3f s\n", seconds_since(t0));
    seek(end * 0.2, "back, with the pin");
    seek(end * 0.7, "forward, with the pin");
    std::filesystem::remove(hour);
    return 0;
}
