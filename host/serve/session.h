// session.h - the one live panel a server shows: the panel loaded on a
// host, the flight that drives it, and everything the users did to it.
// Every tab of the server works this one state, as the modules' own state
// is one per module.
//
// The picture at a flight time T is the scenario flown from the start to T
// (what `panelhost render --at T` draws), with the users' pins held from
// the start, and then the users' clicks, knob turns and window closes
// replayed in the order they were made, and their failures switched on. A
// seek flies again from the start that way; while nothing was done to the
// panel, the picture is exactly `render --at T`'s.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flight.h"
#include "options.h"
#include "protocol.h"
#include "scenario.h"
#include "timeline.h"

namespace serve {

// A knob half held down fires at once, again after kRepeatDelaySeconds and
// then every kRepeatIntervalSeconds while held (docs/host.md).
inline constexpr double kRepeatDelaySeconds = 0.4;
inline constexpr double kRepeatIntervalSeconds = 0.1;
// While the flight is paused, frames still run for this long after a
// change, so that rate-limited needles reach their places and a clock
// setting's highlight runs out.
inline constexpr double kSettleSeconds = 3.5;
// Actions kept for replay after a seek; later ones act but are not kept.
inline constexpr std::size_t kMaxJournal = 1000000;

// `--scenario none` shows the panel without a flight.
inline constexpr const char* kNoFlight = "none";

struct LogLine {
    double time = 0;
    std::string text;
};

class Session {
public:
    // Loads the panel and starts the flight at 0, paused. Throws
    // host::UsageError, host::HostError or flight::ScenarioError.
    explicit Session(app::Options options);
    ~Session();

    host::Host& host() { return *loaded_.host; }
    const host::VariableStore& variables() const { return loaded_.host->variables(); }
    const host::panel::Panel& panel() const { return *loaded_.panel; }
    bool errors() const { return loaded_.errors; }
    const Limits& limits() const { return limits_; }
    std::string title() const;
    bool flying() const { return timeline_ != nullptr; }

    // Called before the panel is loaded anew (a seek), while the old one
    // still stands: whatever draws it must let go of it.
    std::function<void()> before_reload;

    // A request read by parse_request; the reply is an error text to send
    // back, or empty.
    std::string apply(const Request& r);

    // Advances by the wall-clock time passed: the flight while playing, a
    // held knob's repeats, the frames after a change while paused.
    void tick(double wall_seconds);
    // True while ticks change anything.
    bool busy() const;

    // The flight time shown: between two steps of the host, the picture
    // shows the moving parts blend() of the way from the one to the other
    // (docs/host.md, "Pictures between steps").
    double time() const;
    double blend() const { return blend_; }
    double end() const { return limits_.flight_end; }
    bool playing() const { return playing_; }
    double speed() const { return speed_; }
    const std::map<std::uint32_t, bool>& user_failures() const { return failures_; }

    // Counts that move when the picture may have changed (any frame, click
    // or window), when the windows on the screen changed, and when the
    // panel was loaded anew (a seek: renderers of the old one must go).
    std::uint64_t revision() const { return revision_; }
    std::uint64_t layout_revision() const { return layout_revision_; }
    std::uint64_t generation() const { return generation_; }

    // What happened, in words, in order; it starts again after a seek.
    const std::vector<LogLine>& log() const { return log_; }
    std::uint64_t log_epoch() const { return generation_; }

private:
    struct Action {
        enum Kind { kClick, kEvent, kToggle } kind;
        std::size_t window = 0, gauge = 0;
        int x = 0, y = 0;
        std::uint32_t value = 0;  // event or ident
    };

    void load(bool first);
    void seek(double t);
    void press(double x, double y);
    void wheel(double x, double y, int notches);
    void replay(const Action& a);
    void record(const Action& a);
    void fire_click(std::size_t window, std::size_t gauge, int x, int y, bool logged);
    void note(const std::string& text);
    void changed(bool by_user);
    void pull_flight_log();
    void step_frames(double seconds);
    void settle();

    app::Options options_;
    std::optional<flight::Scenario> scenario_;
    app::LoadedPanel loaded_;
    std::unique_ptr<flight::Timeline> timeline_;
    Limits limits_;

    bool playing_ = false;
    double speed_ = 1.0;
    double clock_ = 0;  // the flight time asked for; the timeline steps to it
    double blend_ = 1;  // how far the picture is from the step before to the present one
    double settle_ = 0;  // seconds of frames still to run while paused
    double frame_debt_ = 0;  // paused frames: wall time not yet stepped
    bool pristine_ = true;  // the host is exactly the scenario flown to now

    struct Held {
        std::size_t window, gauge;
        int x, y;
        double next;  // seconds until the next repeat
    };
    std::optional<Held> held_;

    std::vector<Action> journal_;
    std::map<std::uint32_t, double> pins_;
    std::map<std::uint32_t, bool> failures_;
    std::map<std::size_t, std::pair<double, double>> moved_;

    std::vector<LogLine> log_;
    std::size_t flight_logged_ = 0;
    std::uint64_t revision_ = 1, layout_revision_ = 1, generation_ = 1;
};

}  // namespace serve
