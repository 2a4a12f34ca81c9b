// timeline.h - a scenario flown on a host: each step runs the commands that
// are due (the pilot's clicks, knob events, failures, radio tuning, the
// aircraft's modes), moves the aircraft, writes the instruments' variables
// and walks every gauge, in that order.
//
// Steps are kStepSeconds long, so that the needles' rate limits act as in a
// simulator frame; pictures are taken at any time: a picture between two
// steps shows the moving parts part of the way from the one to the other
// (blend()).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "aircraft.h"
#include "host.h"
#include "instruments.h"
#include "panel.h"
#include "scenario.h"

namespace flight {

inline constexpr double kStepSeconds = 1.0 / host::kDefaultFrameRate;
// A time within this fraction of a step of a step's own time is that
// step's time: so 12.5 s, which is no exact multiple of a step in binary,
// is step 225 and not a sliver before step 226.
inline constexpr double kStepTolerance = 1e-6;

// A failure made active from a time, as --fail KEY@SECONDS gives it.
struct TimedFailure {
    std::uint32_t key = 0;
    double time = 0;
};

class Timeline {
public:
    // Runs the commands of time 0 and one frame, so the gauges stand as at
    // the start. `panel` takes the scenario's clicks; without one, clicks
    // are logged as missed.
    // `aircraft` flies the scenario; by default make_aircraft's.
    Timeline(host::Host& host, host::panel::Panel* panel, const Scenario& scenario,
             const std::vector<TimedFailure>& failures = {}, std::unique_ptr<Aircraft> aircraft = nullptr);

    // Steps to the first step at or after t (t taken at most at the end):
    // the picture at t lies blend() of the way from the step before that
    // one (0) to it (1; at a step's own time). A t at or before the step
    // before the present one shows the present step.
    void advance_to(double t);
    // The present step's time.
    double time() const { return now_; }
    double blend() const { return blend_; }
    double end() const { return scenario_.end; }
    // The time up to which advance_to steps without waiting for the
    // aircraft's flight model (Aircraft::ready_until).
    double ready_until() const { return aircraft_->ready_until(); }

    // Writes the instruments' variables anew at the present step without
    // time passing, and walks the gauges: a failure set or repaired between
    // steps shows at once.
    void refresh();

    // The panel placed anew (its gauges the same instances) takes the
    // clicks from now on.
    void set_panel(host::panel::Panel* panel) { panel_ = panel; }

    // A command given now, live (a pilot in the page): it runs at the
    // start of the next step, as a scenario's command of that time would.
    void add(Command c);
    // The commands run or waiting, the scenario's and those added.
    const std::vector<Command>& commands() const { return commands_; }

    const Aircraft& aircraft() const { return *aircraft_; }
    const Instruments& instruments() const { return instruments_; }
    // Called after every step (the flight's log takes its rows here).
    void on_step(std::function<void(const Timeline&)> observer) { observer_ = std::move(observer); }

    // What happened, in order: the pilot's actions and the aircraft's
    // notable moments.
    std::vector<Moment> log() const;

    // Checkpoints: everything a step changes in the flight (the commands
    // run, the knob clicks queued, the aircraft, the instruments, what was
    // done), saved and put back; the host's own state is the host's to
    // save (Host::save). Only this timeline restores what it saved.
    struct State;
    bool can_save() const { return aircraft_->can_copy(); }
    void save(State& into) const;
    void restore(const State& from);

private:
    void run_due();
    void run(const Command& c);
    void click(const Command& c);
    // Logs a command in words, at the time it runs.
    void say(const Command& c);
    void step();

    host::Host& host_;
    host::panel::Panel* panel_;
    const Scenario& scenario_;
    std::vector<Command> commands_;
    std::size_t next_ = 0;
    // Knobs turned over time: the clicks still to come, the earliest on top.
    struct QueuedEvent {
        double time;
        std::uint64_t order;  // equal times fire in the order queued
        std::uint32_t event;
        bool operator>(const QueuedEvent& o) const { return time != o.time ? time > o.time : order > o.order; }
    };
    std::priority_queue<QueuedEvent, std::vector<QueuedEvent>, std::greater<QueuedEvent>> events_;
    std::uint64_t queued_ = 0;
    std::unique_ptr<Aircraft> aircraft_;
    Instruments instruments_;
    long steps_ = 0;
    double now_ = 0;
    double blend_ = 1;
    std::vector<Moment> actions_;
    // The panel windows as the flight's own clicks left them: a click of
    // the flight's on a zoom area means what it meant when the flight was
    // written, open or close, whatever a user did to the window since.
    std::map<std::uint32_t, bool> meant_;
    std::function<void(const Timeline&)> observer_;
    std::uint64_t serial_;  // told apart from every other timeline of the process

public:
    struct State {
        std::uint64_t timeline = 0;  // the serial number of the timeline that saved it
        std::size_t next = 0;
        std::priority_queue<QueuedEvent, std::vector<QueuedEvent>, std::greater<QueuedEvent>> events;
        std::uint64_t queued = 0;
        std::unique_ptr<Aircraft> aircraft;
        std::optional<Instruments> instruments;
        long steps = 0;
        double now = 0, blend = 1;
        std::vector<Moment> actions;
        std::map<std::uint32_t, bool> meant;
    };
};

}  // namespace flight
