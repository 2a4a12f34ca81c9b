// session.cpp - see session.h.
#include "session.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "action_words.h"
#include "files.h"
#include "hand_start.h"
#include "navdata.h"
#include "log_words.h"
#include "steps.h"
#include "tokens.h"

namespace serve {

namespace {

std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The tokens the placed gauges read: those their elements bind, and those
// their callbacks look up, as the table of variables names the readers.
std::map<std::uint32_t, host::Form> read_tokens(const host::panel::Panel& panel) {
    std::map<std::uint32_t, host::Form> out;
    std::set<std::string> gauges;
    for (const auto& w : panel.windows())
        for (const auto& g : w.gauges) gauges.insert(g.gauge->header()->name);
    for (const TokenInfo& t : token_table()) {
        std::string readers = std::string(" ") + t.gauges + " ";
        for (const std::string& g : gauges)
            if (readers.find(" " + g + " ") != std::string::npos) out[t.token] = t.form;
    }
    return out;
}

std::set<std::uint32_t> failure_keys(const host::panel::Panel& panel) {
    std::set<std::uint32_t> keys;
    for (const auto& w : panel.windows())
        for (const auto& g : w.gauges)
            for (const host::ElementState& s : g.gauge->elements())
                if (const frame::FailureRecord* f = s.element->failures)
                    for (int i = 0; i < 64 && f[i].key != 0; ++i) keys.insert(f[i].key);
    return keys;
}

}  // namespace

Session::Session(app::Options options) : options_(std::move(options)) {
    if (!options_.feed.empty()) {
        if (!options_.scenario.empty())
            throw host::UsageError("--feed and --scenario: with a feed, FlightGear flies the panel");
        int port = flight::feed::parse_feed(options_.feed);
        feed_ = std::make_unique<flight::feed::FlightGearFeed>(options_.bind, port);
    } else if (!options_.fly.empty()) {
        // The flight starts from a scenario of its own making, which ends
        // a day later: the pilot's commands go in as they come.
        fly_text_ = flight::hand_start_scenario(options_.fly, options_.from, options_.cold);
        scenario_ = flight::parse_scenario(fly_text_ + "at 24:00:00 end\n", "--from " + options_.from);
        flight::resolve_stations(*scenario_, flight::installed_nav_data());
        fly_base_ = scenario_->commands.size() - 1;
        start_controls();
    } else if (options_.scenario != kNoFlight) {
        scenario_ = options_.scenario.empty() ? flight::default_scenario() : flight::read_scenario(options_.scenario);
    }
    // The file is read here once; a seek loads the panel again from what
    // was read, and only a change on disk reads it again.
    given_path_ = options_.panel.empty() ? app::default_panel_path() : options_.panel;
    config_ = host::panel::read_panel_config(given_path_);
    path_ = config_.path;
    std::string problem;
    text_ = base_ = host::read_own_file(path_, host::kMaxTextFileBytes, problem).value_or("");
    if (!options_.record.empty()) {
        std::filesystem::path dir = options_.record, csv = dir / "flight.csv";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) throw host::UsageError("--record " + options_.record + ": " + ec.message());
        if (std::filesystem::exists(csv, ec))
            throw host::UsageError("--record " + options_.record + ": " + csv.string() +
                                   " is there already; choose another folder or move it away");
        if (hand() && std::filesystem::exists(dir / "flight.scenario", ec))
            throw host::UsageError("--record " + options_.record + ": " + (dir / "flight.scenario").string() +
                                   " is there already; choose another folder or move it away");
        record_ = std::make_unique<flight::FlightLog>(csv.string());
    }
    load(true);
    // Flown by hand, the flight is live from the start.
    if (hand()) playing_ = true;
}

Session::~Session() {
    if (hand() && !options_.record.empty()) {
        try {
            save_flight();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "panelhost serve: %s\n", e.what());
        }
    }
    if (record_) {
        try {
            record_->finish();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "panelhost serve: %s\n", e.what());
        }
        record_.reset();
    }
    timeline_.reset();
    loaded_.panel.reset();
    loaded_.host.reset();
}

std::string Session::title() const {
    std::string panel = options_.panel.empty() ? app::default_panel_path() : options_.panel;
    std::string name = std::filesystem::path(panel).parent_path().filename().string() + "/" +
                       std::filesystem::path(panel).filename().string();
    if (feed_) return name + " - FlightGear on 127.0.0.1:" + std::to_string(feed_->port());
    if (!scenario_) return name + " (no flight)";
    return name + " - " + (scenario_->title.empty() ? std::string("flight") : scenario_->title);
}

// Loads the panel afresh (one host runs at a time, so the old one goes
// first) and starts the flight at 0 with the users' pins held from the start.
void Session::load(bool first) {
    // The aircraft first, while the old panel still stands: a flight model
    // that cannot start leaves the session as it was. Its model flies
    // ahead while the page plays.
    std::unique_ptr<flight::Aircraft> aircraft;
    if (scenario_) aircraft = flight::make_aircraft(*scenario_, false);
    if (!first && before_reload) before_reload();
    timeline_.reset();
    palette_.clear();
    palette_instances_.clear();
    loaded_.panel.reset();
    loaded_.host.reset();
    app::Options o = options_;
    for (const auto& [token, v] : pins_) o.pins.push_back({token, v});
    held_.reset();
    loaded_ = app::place_panel(o, config_, first);
    for (const auto& [index, place] : moved_) loaded_.panel->move_window(index, place.first, place.second);
    for (std::size_t index : shown_) loaded_.panel->show_for_editing(index, true);
    for (std::size_t index : hidden_) loaded_.panel->hide_for_editing(index, true);
    find_palette();
    std::vector<flight::TimedFailure> failures;
    for (const app::Failure& f : options_.failures) failures.push_back({f.key, f.time});
    if (scenario_)
        timeline_ = std::make_unique<flight::Timeline>(*loaded_.host, loaded_.panel.get(), *scenario_, failures,
                                                       std::move(aircraft));
    else
        loaded_.host->frame(0);
    if (feed_) feed_->state().forget();
    if (hand() && record_) {
        // flight.csv as run writes it: a row at the start, then one a step;
        // a flight flown again to where it was writes none twice.
        auto row = [this](const flight::Timeline& t) {
            if (t.time() <= fly_recorded_ + 1e-9) return;
            record_->row(t, loaded_.host->variables());
            fly_recorded_ = t.time();
            if (std::lround(t.time() / flight::kStepSeconds) % std::lround(host::kDefaultFrameRate) == 0) record_->flush();
        };
        row(*timeline_);
        timeline_->on_step(row);
    }
    {
        // The limits follow the panel loaded: an edit or a change on disk
        // may bring other windows, gauges, tokens and failure keys.
        const auto& p = *loaded_.panel;
        limits_ = Limits{};
        limits_.screen_width = p.screen_width();
        limits_.screen_height = p.screen_height();
        limits_.windows = p.windows().size();
        for (std::size_t i = 1; i < p.windows().size(); ++i)
            if (p.windows()[i].config->ident) limits_.idents.insert(*p.windows()[i].config->ident);
        limits_.tokens = read_tokens(p);
        limits_.failures = failure_keys(p);
        limits_.flight_end = scenario_ ? scenario_->end : 0;
    }
    clock_ = 0;
    blend_ = 1;
    flight_logged_ = 0;
    log_.clear();
    log_left_out_ = 0;
    pull_flight_log();  // what the flight did at 0 shows before it plays
    pristine_ = true;
    take_checkpoints();
    ++generation_;
    ++revision_;
    ++layout_revision_;
}

double Session::time() const { return feed_ ? feed_->state().time() : timeline_ ? clock_ : 0; }

bool Session::busy() const { return feed_ || record_ || hand() || playing_ || held_.has_value() || settle_ > 0; }

void Session::note(const std::string& text) { add_log(time(), text); }

void Session::add_log(double time, std::string text) {
    log_.push_back({time, std::move(text)});
    if (log_.size() > kMaxLogLines) {
        log_.pop_front();
        ++log_left_out_;
    }
}

void Session::changed(bool by_user) {
    ++revision_;
    if (by_user) pristine_ = false;
    if (!playing_) settle();
}

// Paused, frames run for a while after a change. From rest the first one
// runs at the next tick, so that what was done shows at once.
void Session::settle() {
    if (feed_) return;  // fed, frames run all the time
    if (settle_ <= 0) frame_debt_ = flight::kStepSeconds;
    settle_ = kSettleSeconds;
}

void Session::pull_flight_log() {
    if (!timeline_) return;
    std::vector<flight::Moment> all = timeline_->log();
    for (; flight_logged_ < all.size(); ++flight_logged_) add_log(all[flight_logged_].time, all[flight_logged_].text);
}

void Session::record(const Action& a) {
    if (journal_.size() < kMaxJournal) journal_.push_back(a);
}

void Session::fire_click(std::size_t window, std::size_t gauge, int x, int y, bool logged) {
    const host::panel::PlacedGauge& g = loaded_.panel->windows()[window].gauges[gauge];
    host::MouseHit hit = g.gauge->hit(x, y);
    auto opened_before = loaded_.host->windows();
    g.gauge->click(x, y);
    record({Action::kClick, window, gauge, x, y, 0});
    if (!logged) return;
    if (loaded_.host->windows() != opened_before) ++layout_revision_;
    note("click " + host::click_words(*g.gauge, x, y, hit, opened_before, loaded_.host->windows(),
                                      &loaded_.panel->window_idents()));
}

void Session::press(double x, double y) {
    auto at = loaded_.panel->at(x, y);
    if (!at) return;
    const auto& windows = loaded_.panel->windows();
    std::size_t w = static_cast<std::size_t>(at->window - windows.data());
    std::size_t g = static_cast<std::size_t>(at->gauge - at->window->gauges.data());
    host::MouseHit hit = at->gauge->gauge->hit(at->x, at->y);
    fire_click(w, g, at->x, at->y, true);
    if (hit.area != nullptr && hit.area->event != 0 &&
        (hit.area->flags & frame::MouseFlags::kLeftClickRepeat) == frame::MouseFlags::kLeftClickRepeat)
        held_ = Held{w, g, at->x, at->y, kRepeatDelaySeconds};
    changed(true);
}

// The wheel turns the knob under the point: a notch up fires the event of
// the knob's up-arrow half, a notch down its down-arrow half's. The halves
// of a knob are neighbours in its mouse list.
void Session::wheel(double x, double y, int notches) {
    auto at = loaded_.panel->at(x, y);
    if (!at) return;
    const frame::MouseArea* list = at->gauge->gauge->header()->mouse_list;
    host::MouseHit hit = at->gauge->gauge->hit(at->x, at->y);
    const frame::MouseArea* a = hit.area;
    auto arrow = [](const frame::MouseArea* m) {
        return m->kind == frame::kMouseChild && m->event != 0 &&
               (m->cursor == frame::Cursor::kUpArrow || m->cursor == frame::Cursor::kDownArrow);
    };
    if (a == nullptr || !arrow(a)) return;
    std::int32_t want = notches > 0 ? frame::Cursor::kUpArrow : frame::Cursor::kDownArrow;
    const frame::MouseArea* half = nullptr;
    if (a->cursor == want) half = a;
    else if (a > list && arrow(a - 1) && (a - 1)->cursor == want) half = a - 1;
    else if (arrow(a + 1) && (a + 1)->cursor == want) half = a + 1;
    if (half == nullptr) return;
    int count = std::abs(notches);
    for (int i = 0; i < count; ++i) {
        loaded_.host->fire_event(half->event, host::kMouseEventValue);
        record({Action::kEvent, 0, 0, 0, 0, half->event});
    }
    note(std::string("wheel on ") + at->gauge->gauge->header()->name + ": " + host::event_words(half->event) +
         (count > 1 ? ", " + std::to_string(count) + " times" : ""));
    changed(true);
}

void Session::replay(const Action& a) {
    const auto& windows = loaded_.panel->windows();
    switch (a.kind) {
    case Action::kClick:
        // After an edit the gauge may be gone.
        if (a.window < windows.size() && a.gauge < windows[a.window].gauges.size())
            windows[a.window].gauges[a.gauge].gauge->click(a.x, a.y);
        break;
    case Action::kEvent:
        loaded_.host->fire_event(a.value, host::kMouseEventValue);
        break;
    case Action::kToggle:  // a window closed on the page
        loaded_.host->set_window(a.value, false);
        break;
    }
}

// A seek carried out whole: the reply is why it failed, or empty.
std::string Session::seek(double t) {
    request_seek(t);
    while (seek_target_) {
        Work w = work(1e9);
        if (!w.error.empty()) return w.error;
        if (w.waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

// The panel loaded again and flown to t, the users' actions replayed.
void Session::rebuild(double t) {
    load(false);
    if (timeline_) timeline_->advance_to(t);
    clock_ = t;
    blend_ = timeline_ ? timeline_->blend() : 1.0;
    pull_flight_log();
    replay_users();
}

// The users' doings replayed on the untouched flight: their clicks, knob
// turns and window closes in order, their failures switched on.
void Session::replay_users() {
    std::vector<Action> journal = std::move(journal_);
    journal_.clear();
    for (const Action& a : journal) replay(a);
    journal_ = std::move(journal);
    for (const auto& [key, on] : failures_) loaded_.host->set_failure(key, on);
    // The flight takes the signal of a broken unit away at once.
    if (timeline_ && std::any_of(failures_.begin(), failures_.end(),
                                 [](const auto& f) { return flight::failure_unit(f.first) != nullptr; }))
        timeline_->refresh();
    if (!journal_.empty() || !failures_.empty() || !pins_.empty()) {
        // The replayed actions show from a frame that takes no time.
        loaded_.host->frame(0);
        pristine_ = false;
        if (!playing_) settle();
    }
}

std::string Session::apply(const Request& r) {
    switch (r.verb) {
    case Verb::kPress:
        press(r.x, r.y);
        break;
    case Verb::kRelease:
        held_.reset();
        break;
    case Verb::kWheel:
        wheel(r.x, r.y, static_cast<int>(r.number));
        break;
    case Verb::kClose: {
        auto ident = static_cast<std::uint32_t>(r.number);
        bool open = false;
        for (const auto& w : loaded_.panel->windows())
            if (w.config->ident == ident) open = loaded_.panel->visible(w);
        if (!open) return "close: window " + std::to_string(ident) + " is not open";
        loaded_.host->toggle_window(ident);
        record({Action::kToggle, 0, 0, 0, 0, ident});
        note("window " + std::to_string(ident) + " closed on the page");
        ++layout_revision_;
        changed(true);
        break;
    }
    case Verb::kMove: {
        auto index = static_cast<std::size_t>(r.number);
        loaded_.panel->move_window(index, r.x, r.y);
        auto place = moved_.find(index);
        // The flight's clicks at points may fall elsewhere: its checkpoints
        // go, unless the window is where it was.
        if (place == moved_.end() || place->second != std::pair<double, double>{r.x, r.y}) checkpoints_valid_ = false;
        moved_[index] = {r.x, r.y};
        ++layout_revision_;
        ++revision_;
        break;
    }
    case Verb::kPin: {
        auto token = static_cast<std::uint32_t>(r.number);
        // The untouched flight changes, unless the token was pinned to
        // this value already.
        auto pinned = pins_.find(token);
        if (pinned == pins_.end() || pinned->second != r.y) checkpoints_valid_ = false;
        pins_[token] = r.y;
        loaded_.host->variables().pin(token, r.y);
        note("pin " + std::to_string(token) + " to " + number_text(r.y));
        changed(true);
        break;
    }
    case Verb::kUnpin: {
        auto token = static_cast<std::uint32_t>(r.number);
        if (pins_.erase(token) == 0) return "unpin: " + std::to_string(token) + " is not pinned";
        loaded_.host->variables().unpin(token);
        checkpoints_valid_ = false;
        note("unpin " + std::to_string(token));
        changed(true);
        break;
    }
    case Verb::kFail: {
        auto key = static_cast<std::uint32_t>(r.number);
        failures_[key] = r.flag;
        loaded_.host->set_failure(key, r.flag);
        // A radio or instrument loses or regains its signal now, not at the
        // flight's next step.
        if (timeline_ && flight::failure_unit(key) != nullptr) timeline_->refresh();
        note(flight::failure_words(key, r.flag) + " on the page");
        changed(true);
        break;
    }
    case Verb::kPlay:
        if (feed_) return "play: FlightGear flies the panel live";
        if (!timeline_) return "play: the panel has no flight";
        if (time() >= end() - 1e-9) {
            if (std::string error = seek(0); !error.empty()) return "play: " + error;
        }
        playing_ = true;
        settle_ = 0;
        ++revision_;
        break;
    case Verb::kPause:
        playing_ = false;
        ++revision_;
        break;
    case Verb::kSpeed:
        speed_ = r.value;
        ++revision_;
        break;
    case Verb::kSeek:
        if (feed_) return "seek: FlightGear flies the panel live";
        if (hand()) return "seek: a flight flown by hand goes on from where it is (reset starts it again)";
        if (!timeline_) return "seek: the panel has no flight";
        if (std::string error = seek(r.value); !error.empty()) return "seek: " + error;
        break;
    case Verb::kControl: {
        if (!hand()) return "control: only a flight flown by hand (--fly) takes the controls";
        flight::Command c;
        c.kind = flight::CommandKind::kControl;
        c.control = flight::kControlNames[r.number];
        c.value = r.value;
        return fly(c);
    }
    case Verb::kAutopilot: {
        if (!hand()) return "autopilot: only a flight flown by hand (--fly) takes the autopilot's modes";
        flight::Command c;
        switch (r.number) {
        case 0:
            c.kind = flight::CommandKind::kHeading;
            c.value = r.value;
            return fly(c);
        case 1:
            c.kind = flight::CommandKind::kAltitude;
            c.value = r.value;
            c.rate = 700;
            return fly(c);
        case 2: {
            std::string ils = approach_ils();
            if (ils.empty()) return "autopilot: approach: no ILS at this place";
            c.kind = flight::CommandKind::kLocalizer;
            c.station = ils;
            std::string problem = fly(c);
            c.kind = flight::CommandKind::kGlideslope;
            return problem.empty() ? fly(c) : problem;
        }
        default:
            c.kind = flight::CommandKind::kHand;
            c.control = r.value == 0 ? "lateral" : "vertical";
            return fly(c);
        }
    }
    case Verb::kSwitch: {
        if (!hand()) return "switch: only a flight flown by hand (--fly) takes the switches";
        flight::Command c;
        if (r.number == 0) {
            c.kind = flight::CommandKind::kMaster;
            c.flag = r.value != 0;
        } else {
            c.kind = flight::CommandKind::kMagnetos;
            c.value = r.value;
        }
        return fly(c);
    }
    case Verb::kReset:
        if (!hand()) return "reset: only a flight flown by hand (--fly) starts again";
        scenario_->commands.erase(scenario_->commands.begin() + static_cast<std::ptrdiff_t>(fly_base_),
                                  scenario_->commands.end() - 1);
        start_controls();
        journal_.clear();
        restart_record();
        rebuild(0);
        ++starts_;
        note("reset: the flight starts again");
        break;
    case Verb::kSave:
        if (!hand()) return "save: only a flight flown by hand (--fly) is saved as a scenario";
        if (options_.record.empty()) return "save: serve --fly ... --record DIR saves the flight in DIR";
        try {
            save_flight();
        } catch (const std::exception& e) {
            return std::string("save: ") + e.what();
        }
        note("flight saved to " + (std::filesystem::path(options_.record) / "flight.scenario").string());
        break;
    case Verb::kView:
    case Verb::kAck:
        break;  // the server's, per page
    }
    return {};
}

// The controls and switches as the start leaves them: the model's own at
// rest, the key at both with the engine running, then the start's commands.
void Session::start_controls() {
    lateral_ap_ = vertical_ap_ = false;
    controls_.clear();
    for (const char* name : flight::kControlNames) controls_[name] = flight::control_at_start(name);
    controls_["master"] = 0;
    controls_["magnetos"] = scenario_->engine_running || scenario_->airborne_kt > 0 ? flight::kMagnetosBoth : 0;
    for (std::size_t i = 0; i < fly_base_; ++i) take_command(scenario_->commands[i]);
}

void Session::take_command(const flight::Command& c) {
    using K = flight::CommandKind;
    if (c.kind == K::kControl) controls_[c.control] = c.value;
    if (c.kind == K::kMaster) controls_["master"] = c.flag ? 1 : 0;
    if (c.kind == K::kMagnetos) controls_["magnetos"] = c.value;
    if (c.kind == K::kHeading || c.kind == K::kTrack || c.kind == K::kLocalizer) lateral_ap_ = true;
    if (c.kind == K::kAltitude || c.kind == K::kGlideslope) vertical_ap_ = true;
    if (c.kind == K::kHand) (c.control == "lateral" ? lateral_ap_ : vertical_ap_) = false;
}

std::string Session::approach_ils() const {
    if (scenario_)
        for (const flight::Station& st : scenario_->stations)
            if (st.kind == flight::StationKind::kIls && !st.tunable_only) return st.id;
    return {};
}

std::string Session::fly(flight::Command c) {
    if (!timeline_) return "the flight has not started";
    take_command(c);
    c.time = timeline_->time();
    // After the commands of the start and those given before, before the end.
    scenario_->commands.insert(scenario_->commands.end() - 1, c);
    timeline_->add(c);
    pristine_ = false;
    ++revision_;
    return {};
}

namespace {

// A command of the page's as its scenario line ("at T control elevator
// -0.25"): the time and the values written so that they read back as the
// same numbers.
std::string scenario_line(const flight::Command& c) {
    char t[48], v[48];
    std::snprintf(t, sizeof t, "at %.9f ", c.time);
    std::snprintf(v, sizeof v, "%.17g", c.value);
    std::string out = t;
    switch (c.kind) {
    case flight::CommandKind::kControl:
        out += "control " + c.control + " " + v;
        break;
    case flight::CommandKind::kHand:
        out += "hand " + c.control;
        break;
    case flight::CommandKind::kMaster:
        out += std::string("master ") + (c.flag ? "on" : "off");
        break;
    case flight::CommandKind::kMagnetos:
        out += std::string("magnetos ") +
               flight::kMagnetoPositions[std::clamp(static_cast<int>(c.value), 0, flight::kMagnetosStart)];
        break;
    case flight::CommandKind::kHeading:
        out += std::string("heading ") + v;
        break;
    case flight::CommandKind::kAltitude:
        out += std::string("altitude ") + v + " rate " + number_text(c.rate);
        break;
    case flight::CommandKind::kLocalizer:
        out += "localizer " + c.station;
        break;
    case flight::CommandKind::kGlideslope:
        out += "glideslope " + c.station;
        break;
    default:
        return {};
    }
    return out + "\n";
}

}  // namespace

void Session::save_flight() {
    std::string text = fly_text_;
    // To the last row of flight.csv, so that run writes the same rows.
    double end = record_ && fly_recorded_ >= 0 ? fly_recorded_ : timeline_ ? timeline_->time() : 0;
    for (std::size_t i = fly_base_; i + 1 < scenario_->commands.size(); ++i) {
        const flight::Command& c = scenario_->commands[i];
        if (c.time > end) continue;
        text += scenario_line(c);
    }
    char line[48];
    // Rounded up, so that the last row's step is within the flight.
    std::snprintf(line, sizeof line, "at %.9f end\n", std::ceil(std::max(end, flight::kStepSeconds) * 1e9) / 1e9);
    text += line;
    std::filesystem::path path = std::filesystem::path(options_.record) / "flight.scenario";
    host::write_file(path.string(), text);
    if (record_) record_->flush();
}

void Session::restart_record() {
    if (!record_) return;
    std::filesystem::path csv = std::filesystem::path(options_.record) / "flight.csv";
    record_.reset();  // the rows of the flight left behind go with it
    record_ = std::make_unique<flight::FlightLog>(csv.string());
    fly_recorded_ = -1;
}

void Session::step_frames(double seconds) {
    frame_debt_ += seconds;
    while (frame_debt_ >= flight::kStepSeconds) {
        frame_debt_ -= flight::kStepSeconds;
        loaded_.host->frame(flight::kStepSeconds);
    }
}

// Fed: what FlightGear sent is written into the variables as it comes, and
// the gauges step by whole frames of wall time, so that their rate limits
// act as in a simulator frame.
void Session::tick_feed(double wall) {
    feed_wall_ += wall;
    host::Host& h = *loaded_.host;
    auto before_state = feed_->state().health().state;
    if (feed_->poll(feed_wall_, h)) ++revision_;
    // The page's words of the feed change with its state, and while dead
    // with the seconds it has been silent.
    auto state = feed_->state().health().state;
    if (state != before_state || state == flight::feed::FeedHealth::kDead) ++revision_;
    for (const std::string& text : feed_->state().take_notes()) note(text);
    double debt = frame_debt_;
    step_frames(wall);
    if (frame_debt_ != debt + wall) ++revision_;
    blend_ = 1;
}

void Session::tick(double wall) {
    if (feed_) tick_feed(wall);
    if (held_) {
        held_->next -= wall;
        while (held_ && held_->next <= 0) {
            fire_click(held_->window, held_->gauge, held_->x, held_->y, false);
            held_->next += kRepeatIntervalSeconds;
            pristine_ = false;
            ++revision_;
        }
        if (!playing_) settle();
    }
    if (playing_ && timeline_) {
        // Never past what the flight model has flown: the picture waits
        // for it rather than the server.
        clock_ = std::min({clock_ + wall * speed_, end(), std::max(timeline_->ready_until(), clock_)});
        double before = timeline_->time(), blended = blend_;
        auto opened = loaded_.host->windows();
        timeline_->advance_to(clock_);
        blend_ = timeline_->blend();
        if (blend_ != blended) ++revision_;
        if (timeline_->time() != before) {
            ++revision_;
            pull_flight_log();
            // The flight's own clicks may open or close windows.
            if (opened != loaded_.host->windows()) ++layout_revision_;
        }
        if (clock_ >= end()) {
            playing_ = false;
            note("end of the flight");
        }
    } else if (settle_ > 0) {
        double before = frame_debt_;
        step_frames(wall);
        settle_ -= wall;
        if (frame_debt_ != before + wall) pristine_ = false;
        // Between the paused frames the picture blends as between steps.
        blend_ = std::min(frame_debt_ / flight::kStepSeconds, 1.0);
        ++revision_;
        if (settle_ <= 0) settle_ = 0;
    }
    // --record: a row a step of the flight shown, whatever flies it; a
    // seek back leaves the rows as they are until the flight passes them.
    bool fed = !feed_ || feed_->state().health().state != flight::feed::FeedHealth::kWaiting;
    if (record_ && fed && !hand() && (time() - recorded_ >= flight::kStepSeconds * (1 - flight::kStepTolerance) || !recorded_any_)) {
        record_->row(time(), loaded_.host->variables());
        recorded_ = time();
        recorded_any_ = true;
        if (feed_wall_ - record_flushed_ >= 1 || !feed_) {
            record_->flush();
            record_flushed_ = feed_wall_;
        }
    }
}

}  // namespace serve
