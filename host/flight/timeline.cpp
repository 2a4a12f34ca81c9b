// timeline.cpp - see timeline.h.
#include "timeline.h"

#include "interrupt.h"

#include "action_words.h"
#include "log_words.h"
#include "recording.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace flight {

namespace {

// The format may consume fewer than the two doubles given. Results longer than 63 characters are
// cut.
std::string format(const char* fmt, double a, double b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

}  // namespace

// aircraft_ is declared before instruments_ in the class, so it exists when instruments_ is built
// from it.
Timeline::Timeline(host::Host& host, host::panel::Panel* panel, const Scenario& scenario,
                   const std::vector<TimedFailure>& failures, std::unique_ptr<Aircraft> aircraft)
    : host_(host), panel_(panel), scenario_(scenario), commands_(scenario.commands),
      aircraft_(aircraft ? std::move(aircraft) : make_aircraft(scenario)),
      instruments_(*aircraft_) {
    // The counter is atomic and never reset, so each timeline in the process gets its own serial.
    // save and restore rely on it.
    static std::atomic<std::uint64_t> timelines{0};
    serial_ = ++timelines;
    for (const TimedFailure& f : failures) {
        Command c;
        c.kind = CommandKind::kFail;
        // Failures later than the scenario's end are clamped to the end, so they still run.
        c.time = std::min(f.time, scenario.end);
        c.token = f.key;
        commands_.push_back(c);
    }
    // Stable sort: commands of equal time keep the scenario's order, and the appended failures
    // follow them.
    std::stable_sort(commands_.begin(), commands_.end(), [](const Command& a, const Command& b) { return a.time < b.time; });
    instruments_.start(host_.variables());
    // The windows as they stand before any command become what the flight's clicks are judged
    // against.
    meant_ = host_.windows();
    run_due();
    instruments_.update(host_.variables(), 0, [this](std::uint32_t key) { return host_.failure_active(key); });
    // The recording is written after the instruments, so its recorded values override theirs in
    // the first frame too.
    if (scenario_.recording) write_recorded(*scenario_.recording, 0, host_.variables());
    host_.frame(0);
}

void Timeline::run_due() {
    while (next_ < commands_.size() && commands_[next_].time <= now_ + 1e-9) run(commands_[next_++]);
    while (!events_.empty() && events_.top().time <= now_ + 1e-9) {
        host_.fire_event(events_.top().event, host::kMouseEventValue);
        events_.pop();
    }
}

void Timeline::run(const Command& c) {
    host::VariableStore& store = host_.variables();
    // A zero second token means there is no knob variable to keep in step.
    auto both = [&](std::uint32_t a, std::uint32_t b, double v) {
        store.set_f64(a, v);
        if (b != 0) store.set_f64(b, v);
    };
    switch (c.kind) {
    case CommandKind::kTune: {
        std::string station = c.station;
        // A nonzero value tunes by frequency, and the station found (possibly none) is logged.
        // Otherwise the station is tuned by name, and an empty name turns the radio off.
        if (c.value != 0)
            station = instruments_.tune_frequency(c.radio, c.value);
        else
            instruments_.tune(c.radio, station);
        std::string frequency = c.radio == Radio::kAdf ? format("%g kHz", c.value, 0) : format("%.2f MHz", c.value, 0);
        actions_.push_back({now_, radio_name(c.radio) + (c.value != 0   ? " tuned to " + frequency +
                                                                               (station.empty() ? ": no station" : " (" + station + ")")
                                                         : c.station.empty() ? " off"
                                                                             : " tuned to " + c.station)});
        break;
    }
    case CommandKind::kAltimeter:
        both(token::kAltimeterSetting, 0, c.value);
        say(c);
        break;
    case CommandKind::kCourse1:
        both(token::kNav1Course, token::kNav1CourseKnob, c.value);
        say(c);
        break;
    case CommandKind::kCourse2:
        both(token::kNav2Course, 0, c.value);
        say(c);
        break;
    case CommandKind::kBug:
        both(token::kHeadingBug, token::kHeadingBugKnob, c.value);
        say(c);
        break;
    case CommandKind::kAdfCard:
        both(token::kAdfCard, 0, c.value);
        say(c);
        break;
    case CommandKind::kSet:
        store.set_f64(c.token, c.value);
        say(c);
        break;
    case CommandKind::kEvent: {
        // A knob turned click by click, evenly over the time given.
        // Each click goes into a queue ordered by time, then by the order
        // the clicks were queued in: adding n clicks costs n log n, however
        // many wait already.
        double gap = c.count > 1 ? c.over / (c.count - 1) : 0;
        // For 5 clicks over 2 s the gap is 0.5, giving clicks at t, t+0.5 and so on up to t+2. A
        // single click has no gap.
        for (int i = 0; i < c.count; ++i) events_.push({c.time + i * gap, queued_++, c.token});
        say(c);
        break;
    }
    case CommandKind::kClick:
        click(c);
        break;
    case CommandKind::kFail:
    case CommandKind::kRepair:
        host_.set_failure(c.token, c.kind == CommandKind::kFail);
        say(c);
        break;
    case CommandKind::kEnd:
        break;
    case CommandKind::kControl:
        // The hand on the controls moves many times a second: the flight's
        // own numbers tell what it did, not the log.
        aircraft_->command(c, now_);
        break;
    default:
        say(c);
        aircraft_->command(c, now_);
        break;
    }
}

void Timeline::say(const Command& c) {
    actions_.push_back({now_, command_words(c, aircraft_->position().alt_ft, aircraft_->on_ground())});
}

void Timeline::click(const Command& c) {
    const host::panel::PlacedGauge* target = nullptr;
    int x = 0, y = 0;
    std::string where;
    // A named gauge takes x and y as its own coordinates. Without a name they are panel
    // coordinates, and the gauge under them supplies its local point.
    if (panel_ != nullptr && !c.gauge.empty()) {
        target = panel_->find(c.gauge);
        x = static_cast<int>(std::floor(c.x));
        y = static_cast<int>(std::floor(c.y));
    } else if (panel_ != nullptr) {
        where = format("at (%g, %g) on ", c.x, c.y);
        if (auto at = panel_->at(c.x, c.y)) {
            target = at->gauge;
            x = at->x;
            y = at->y;
        }
    }
    if (target == nullptr) {
        std::string named = c.gauge.empty() ? format("at (%g, %g)", c.x, c.y) : c.gauge + format(" (%g, %g)", c.x, c.y);
        // A gauge named but only in a window that is closed: nothing to click.
        const host::panel::Window* closed = panel_ != nullptr && !c.gauge.empty() ? panel_->window_of(c.gauge) : nullptr;
        std::string why = ": no gauge there";
        // The window number is zero-padded to two digits, so window 3 reads "03".
        if (closed != nullptr)
            why = ": not clicked, " + c.gauge + " is in window " + format("%02g", closed->config->number, 0) + " \"" +
                  closed->config->title + "\", which is closed";
        else if (panel_ != nullptr && !c.gauge.empty())
            why = ": the panel has no " + c.gauge;
        actions_.push_back({now_, "click " + named + why});
        return;
    }
    host::MouseHit hit = target->gauge->hit(x, y);
    // Taken before the click, so each window the click changed can be found by comparing before
    // and after.
    const auto before = host_.windows();
    target->gauge->click(x, y);
    // Each window the click toggled ends as the flight meant it: the
    // other way from how the flight's own clicks left it.
    auto believed = before;
    // The flight's belief: the actual windows, overlaid with what its own earlier clicks left.
    for (const auto& [ident, open] : meant_) believed[ident] = open;
    const auto after = host_.windows();
    for (const auto& [ident, open] : after) {
        auto was = before.find(ident);
        if (was != before.end() && was->second == open) continue;
        // A toggle means the opposite of what the flight believed. If a user opened window 2 that
        // the flight thinks closed, and this click closes it, the intended state is open and the
        // window is set open again.
        const bool intended = !believed[ident];
        meant_[ident] = intended;
        if (open != intended) host_.set_window(ident, intended);
    }
    actions_.push_back({now_, "click " + where +
                                  host::click_words(*target->gauge, x, y, hit, believed, host_.windows(),
                                                    panel_ != nullptr ? &panel_->window_idents() : nullptr)});
}

void Timeline::add(Command c) {
    c.time = now_;
    // After the commands due now and before those of later times.
    auto at = std::upper_bound(commands_.begin() + static_cast<std::ptrdiff_t>(next_), commands_.end(), c,
                               [](const Command& a, const Command& b) { return a.time < b.time; });
    // Insertion may reallocate, but next_ is an index, so the pending position stays valid.
    commands_.insert(at, std::move(c));
}

void Timeline::refresh() {
    // dt 0 moves no needle by rate. Only the variables and gauges are redone.
    instruments_.update(host_.variables(), 0, [this](std::uint32_t key) { return host_.failure_active(key); });
    host_.frame(0);
}

// A step covers the time from now to one step later: what is due now runs
// first, then the aircraft moves and the gauges are walked at the step's
// end. Time counts whole steps, so that it does not drift.
void Timeline::step() {
    run_due();
    ++steps_;
    // steps_ × kStepSeconds, rather than a running sum, so 1000 steps are exactly 1000 steps'
    // time.
    now_ = steps_ * kStepSeconds;
    aircraft_->step(now_, kStepSeconds);
    instruments_.update(host_.variables(), kStepSeconds, [this](std::uint32_t key) { return host_.failure_active(key); });
    if (scenario_.recording) write_recorded(*scenario_.recording, now_, host_.variables());
    host_.frame(kStepSeconds);
    if (observer_) observer_(*this);
}

void Timeline::advance_to(double t) {
    t = std::min(t, scenario_.end);
    double steps = t / kStepSeconds;
    // Steps until steps_ reaches t's step, rounded up. At 10.4 steps it goes to 11. A time within
    // kStepTolerance of a step counts as that step.
    while (steps_ < std::ceil(steps - kStepTolerance)) {
        host::check_interrupted();
        step();
    }
    double behind = steps_ - steps;  // in steps
    // At 10.4 steps, behind is 0.6 and blend is 0.4. On a step, or a step or more behind the
    // present one, blend is 1.
    blend_ = behind > kStepTolerance && behind < 1 ? 1 - behind : 1.0;
}

void Timeline::save(State& into) const {
    // A state another flight saved holds another aircraft, perhaps of
    // another kind: it is not reused.
    if (into.timeline != serial_) into.aircraft.reset();
    into.timeline = serial_;
    into.next = next_;
    into.events = events_;
    into.queued = queued_;
    if (into.aircraft)
        into.aircraft->restore(*aircraft_);
    else
        into.aircraft = aircraft_->copy();
    if (into.instruments)
        *into.instruments = instruments_;
    else
        into.instruments.emplace(instruments_);
    into.steps = steps_;
    into.now = now_;
    into.blend = blend_;
    into.actions = actions_;
    into.meant = meant_;
}

void Timeline::restore(const State& from) {
    // Only a state this timeline saved, holding an aircraft (and then instruments too), is
    // accepted.
    if (from.timeline != serial_ || !from.aircraft) throw FlightError("a checkpoint of another flight cannot be restored");
    next_ = from.next;
    events_ = from.events;
    queued_ = from.queued;
    aircraft_->restore(*from.aircraft);
    instruments_ = *from.instruments;
    steps_ = from.steps;
    now_ = from.now;
    blend_ = from.blend;
    actions_ = from.actions;
    meant_ = from.meant;
}

std::vector<Moment> Timeline::log() const {
    std::vector<Moment> all = actions_;
    all.insert(all.end(), aircraft_->moments().begin(), aircraft_->moments().end());
    // Actions come first, so at equal times the pilot's action is listed before the aircraft's
    // moment.
    std::stable_sort(all.begin(), all.end(), [](const Moment& a, const Moment& b) { return a.time < b.time; });
    return all;
}

}  // namespace flight
