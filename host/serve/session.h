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
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

#include "flight.h"
#include "flight_log.h"
#include "host.h"
#include "flightgear_feed.h"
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
// Lines of the log kept: the newest; the page is told how many earlier
// ones were left out.
inline constexpr std::size_t kMaxLogLines = 2000;
// Gauges placed on the host for the palette's pictures alone, at most.
inline constexpr std::size_t kMaxPaletteInstances = 256;

// Checkpoints of the untouched flight are taken this often (flight time),
// or closer in a short flight, so that it has at least kMinCheckpoints
// (never closer than a step): a seek flies at most that long from the
// nearest one.
inline constexpr double kCheckpointSeconds = 15.0;
inline constexpr int kMinCheckpoints = 64;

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
    // A live FlightGear flies the panel (--feed): no scenario, no seeking.
    const flight::feed::FlightGearFeed* feed() const { return feed_.get(); }
    // A pilot flies the flight model by hand in the page (--fly): the
    // controls and the autopilot's modes are the page's; no seeking, a
    // reset starts again (docs/host.md, "Flying by hand").
    bool hand() const { return !fly_text_.empty(); }
    // Flown by hand: the aircraft's state, the controls and the switches
    // ("master" 0 or 1, "magnetos" an index of kMagnetoPositions) as the
    // pilot set them, and the axes the autopilot flies.
    const flight::Timeline* timeline() const { return timeline_.get(); }
    const std::map<std::string, double>& controls() const { return controls_; }
    bool autopilot_lateral() const { return lateral_ap_; }
    bool autopilot_vertical() const { return vertical_ap_; }
    // How many times the flight started again (reset): the page takes the
    // controls from the server again when it changes.
    int starts() const { return starts_; }
    // The ILS an approach flies (the place's first), or empty.
    std::string approach_ils() const;

    // Called before the panel is loaded anew (a seek, an edit, a file
    // changed on disk), while the old one still stands: whatever draws it
    // must let go of it.
    std::function<void()> before_reload;

    // A request read by parse_request; the reply is an error text to send
    // back, or empty. A seek is carried out whole here (see below).
    std::string apply(const Request& r);

    // Seeking (seeking.cpp). The picture at T is the untouched flight at T
    // (the scenario flown from the start with the pins held) with the
    // users' doings replayed on it. The untouched flight is computed once,
    // ahead of the picture, and its whole state (the host's and the
    // flight's) is kept every kCheckpointSeconds; a seek restores the
    // nearest checkpoint before T and flies on from there, on the side, so
    // that the picture stays as it was until the seek lands. A pin, or a
    // window moved, changes the untouched flight: its checkpoints go, and
    // the next seek loads the panel again and computes the flight anew.
    //
    // request_seek asks for a seek; one asked for later replaces it and
    // stops its flight unless that flight leads there too. work carries on
    // for about `seconds`: with the seek asked for, else with computing the
    // flight ahead. A seek that cannot be carried out (the flight model
    // failed before T) leaves the picture as it was and says why.
    void request_seek(double t);
    bool seek_pending() const { return seek_target_.has_value(); }
    struct Work {
        bool more = false;  // work remains
        bool landed = false;  // a seek landed in this slice
        std::string error;  // why the seek asked for failed
        bool waiting = false;  // for the flight model, which flies ahead
    };
    Work work(double seconds);
    // The flight time up to which the untouched flight is computed (the
    // flight's end once it is).
    double computed() const;
    std::size_t checkpoint_bytes() const;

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
    // panel was loaded anew on a new host (a seek, a gauge added: what was
    // made of the old host's modules must go). A panel placed anew on the
    // same host (relayout) keeps the generation.
    std::uint64_t revision() const { return revision_; }
    std::uint64_t layout_revision() const { return layout_revision_; }
    std::uint64_t generation() const { return generation_; }

    // The panel's file (editing.cpp). The panel shown is always one that
    // loaded: the text of the file as last read or saved, with the page's
    // edits on it. A file on disk that cannot be read or holds no window
    // leaves it standing and is named in file_problems().
    //
    // An "edit ..." line of the page (editing.h); the reply is an error
    // text, or empty.
    std::string edit(std::string_view message);
    // Watched files changed on disk: panel.cfg (read again; a change of
    // places only places the panel anew), and others, backgrounds or
    // modules (the panel is loaded again from its text on a new host).
    void file_changed(bool panel_file, bool others = false);
    // The files whose change the panel shows: panel.cfg (and an aliasing
    // one), the backgrounds, the modules.
    std::vector<std::string> watched_files() const;
    const std::string& panel_path() const { return path_; }
    const std::string& given_path() const { return given_path_; }
    const std::string& panel_text() const { return text_; }
    const host::panel::PanelConfig& panel_config() const { return config_; }
    bool dirty() const { return text_ != base_; }
    // The file changed on disk while the page had edits not saved: the page
    // asks whether to keep them or take the file's.
    bool conflict() const { return conflict_.has_value(); }
    const std::vector<host::panel::Diagnostic>& file_problems() const { return file_problems_; }
    std::size_t undo_depth() const { return undo_.size(); }
    std::size_t redo_depth() const { return redo_.size(); }
    // The modules whose gauges the palette offers.
    const std::vector<const host::Module*>& palette() const { return palette_; }
    // The instance a palette picture shows of a gauge (module by its file
    // name without extension, in any letter case): the panel's first, else
    // one placed on the host for the palette alone, once, updated with
    // every frame as the panel's gauges are but never clicked or drawn on
    // the panel. Null for a gauge the palette does not offer, or past
    // kMaxPaletteInstances.
    const host::Gauge* palette_instance(std::string_view file, std::string_view gauge);
    // Window numbers of the pop-ups shown for editing while closed.
    const std::set<std::size_t>& shown_for_editing() const { return shown_; }
    const std::set<std::size_t>& hidden_for_editing() const { return hidden_; }
    // Moves with every edit, save and outside change; the page's edits name
    // the revision they were made on.
    std::uint64_t edit_revision() const { return edit_revision_; }
    // Moves when the panel was loaded from another text: the page's view
    // of its windows, tokens and failures starts again.
    std::uint64_t panel_revision() const { return panel_revision_; }

    // What happened, in words, in order; it starts again after a seek.
    // Only the newest kMaxLogLines are kept: line i of the log (counted
    // from its start) is log()[i - log_left_out()], for i from
    // log_left_out() to log_lines().
    const std::deque<LogLine>& log() const { return log_; }
    std::size_t log_left_out() const { return log_left_out_; }
    std::size_t log_lines() const { return log_left_out_ + log_.size(); }
    std::uint64_t log_epoch() const { return generation_; }

private:
    struct Action {
        enum Kind { kClick, kEvent, kToggle } kind;
        std::size_t window = 0, gauge = 0;
        int x = 0, y = 0;
        std::uint32_t value = 0;  // event or ident
    };

    void load(bool first);
    void rebuild(double t);
    std::string seek(double t);
    void replay_users();
    // seeking.cpp
    struct Checkpoint {
        host::HostState host;
        flight::Timeline::State flight;
    };
    void take_checkpoints();
    void save_state(Checkpoint& into);
    void restore_state(const Checkpoint& from);
    bool restore_or_recover(const Checkpoint& from);
    std::string restore_problem_;  // why the last checkpoint could not be put back
    bool compute_ahead(double deadline, long until);
    bool fly_seek(double deadline, std::string& error);
    void land(double t);
    std::string use_text(std::string text, bool fresh = false);
    bool relayout();
    void find_palette();
    std::string apply_edits(const std::vector<std::string_view>& words);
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
    void tick_feed(double wall);
    // Flown by hand: a command of the page's, now; the flight so far as a
    // scenario (--record DIR/flight.scenario).
    std::string fly(flight::Command c);
    void save_flight();
    void restart_record();

    app::Options options_;
    std::optional<flight::Scenario> scenario_;
    app::LoadedPanel loaded_;
    std::unique_ptr<flight::Timeline> timeline_;
    std::unique_ptr<flight::feed::FlightGearFeed> feed_;
    double feed_wall_ = 0;  // wall seconds since the server started, the feed's clock
    // --record: flight.csv of the flight shown, a row a step.
    std::unique_ptr<flight::FlightLog> record_;
    double record_flushed_ = 0;
    double recorded_ = 0;  // the time of the last row
    bool recorded_any_ = false;
    // --fly: the scenario the flight started from (without its end), the
    // number of its own commands (the pilot's come after them), and the
    // time of the last row recorded (a flight flown again after a reload
    // writes none twice).
    std::string fly_text_;
    std::size_t fly_base_ = 0;
    double fly_recorded_ = -1;
    std::map<std::string, double> controls_;
    bool lateral_ap_ = false, vertical_ap_ = false;
    int starts_ = 0;
    void take_command(const flight::Command& c);
    void start_controls();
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

    void add_log(double time, std::string text);

    // Checkpoints of the untouched flight by step, and whether they are of
    // the panel as loaded now with the pins now.
    std::map<long, std::unique_ptr<Checkpoint>> checkpoints_;
    long checkpoint_steps_ = 1;  // steps between two
    bool checkpoints_valid_ = false;
    std::string checkpoints_problem_;  // why the host has none, as last said
    // The untouched flight computed past the last checkpoint (null: not
    // begun), and why it cannot be computed further, once it cannot.
    std::unique_ptr<Checkpoint> ahead_;
    bool ahead_done_ = false;
    std::string ahead_problem_;
    long ahead_reached_ = 0;  // the step the untouched flight is computed to
    // The seek asked for, and its flight from a checkpoint, under way.
    std::optional<double> seek_target_;
    std::unique_ptr<Checkpoint> seek_flight_;
    long seek_from_ = -1;  // the checkpoint it started from
    // The picture's state while work is done on the side.
    std::unique_ptr<Checkpoint> shown_state_;
    bool waiting_ = false;  // a slice stopped for the flight model

    std::deque<LogLine> log_;
    std::size_t log_left_out_ = 0;
    std::size_t flight_logged_ = 0;
    std::uint64_t revision_ = 1, layout_revision_ = 1, generation_ = 1;

    std::string given_path_, path_;  // as named on the command line; the file read (after an alias)
    host::panel::PanelConfig config_;  // of text_: what every load places
    std::string text_, base_;  // shown; as last read or saved
    std::optional<std::string> conflict_;  // the file's text, changed on disk under unsaved edits
    std::vector<host::panel::Diagnostic> file_problems_;
    std::vector<std::string> undo_, redo_;  // earlier and undone texts
    std::optional<std::string> live_base_;  // the text before a drag whose steps are shown live
    std::set<std::size_t> shown_, hidden_;
    std::vector<const host::Module*> palette_;
    std::map<const frame::GaugeHeader*, host::Gauge*> palette_instances_;  // on the present host
    std::uint64_t edit_revision_ = 1, panel_revision_ = 1;
};

}  // namespace serve
