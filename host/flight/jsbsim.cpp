// jsbsim.cpp - see jsbsim.h.
#include "jsbsim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jsbsim_run.h"
#include "jsbsim_live.h"
#include "timeline.h"

namespace flight {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string num(double v) {
    return jsbsim_number(v);
}

}  // namespace

// A hand-flown scenario gets a live model stepped in step(), plus a setter that turns each command
// into property settings. Otherwise the model runs from a script to the end plus kRunPastEndS, and
// with whole the constructor waits for all of it. Either way s_ starts at the model's first row.
JsbsimAircraft::JsbsimAircraft(const Scenario& s, double stall_seconds, bool whole) : Aircraft(s) {
    if (s.hand) {
        live_ = std::make_shared<JsbsimLive>(s);
        setter_ = std::make_shared<JsbsimSetter>(s, jsbsim_ground(s));
        s_ = live_->state();
    } else {
        run_ = start_jsbsim(s, s.end + kRunPastEndS, stall_seconds);
        if (whole) run_->finish();
        s_ = run_->at(0);
    }
    // Starts the damped ball where the first row's force puts it, so step() does not ease it in
    // from centre.
    ball_ = ball_against_force();
}

JsbsimAircraft::~JsbsimAircraft() = default;

void JsbsimAircraft::command(const Command& c, double) {
    // Only the live model takes commands here, since a scripted run already holds them. The rest
    // only change what the log and the electrics show.
    if (live_)
        for (const auto& [property, value] : setter_->sets(c)) live_->set(property, value);
    // The flight commands are in the script already; the electrics are
    // panelhost's.
    if (c.kind == CommandKind::kMaster) master_ = c.flag;
    if (c.kind == CommandKind::kStarter) starter_ = c.flag;
    // The key at its start position counts as the starter held; any other position releases it.
    if (c.kind == CommandKind::kMagnetos) starter_ = static_cast<int>(c.value) == kMagnetosStart;
    // For the log: what a capture captures.
    if (c.kind == CommandKind::kTrack) line_ = "radial " + num(std::round(c.value)) + " of " + c.station;
    if (c.kind == CommandKind::kLocalizer) line_ = "localizer " + c.station;
    if (c.kind == CommandKind::kGlideslope) glideslope_ = "glideslope " + c.station;
}

// Reads this step's row, notes each flag that turns on between the previous row and this one, and
// eases the volts and ball toward their new values.
void JsbsimAircraft::step(double now, double dt) {
    now_ = now;
    JsbsimState before = s_;
    if (live_) {
        s_ = live_->step();
        // The live model must land within half a step of now, or the timelines have drifted apart.
        if (std::fabs(s_.time - now) > kStepSeconds / 2)
            throw FlightError("the flight model's step came at " + num(s_.time) + " s, not " + num(now) + " s");
    } else {
        // Rows come one per step, so now = 2.5 s gives row 2.5 / (1/18) = 45.
        std::size_t i = static_cast<std::size_t>(std::lround(now / kStepSeconds));
        s_ = run_->at(i);
    }
    if (!before.line_captured && s_.line_captured) note(now, line_ + " captured");
    if (!before.glideslope_captured && s_.glideslope_captured) note(now, glideslope_ + " captured");
    if (!before.flaring && s_.flaring) note(now, "flare");
    // Lift-off needs more than 1 ft of height as well as the wheels leaving, and is noted at most
    // once.
    if (before.on_ground && !s_.on_ground && !airborne_once_ && s_.agl_ft > 1) {
        airborne_once_ = true;
        note(now, "lift-off");
    }
    if (!before.landed && s_.landed) note(now, "touchdown");
    // Master off gives 0 V; otherwise cranking wins over the alternator, which needs 900 rpm, and
    // the battery is the rest.
    double volts = !master_                   ? 0
                   : starter_                 ? kCrankingVolts
                   : s_.rpm >= kAlternatorRpm ? kAlternatorVolts
                                              : kBatteryVolts;
    // First-order lag with a 0.5 s time constant: one 1/18 s step from 0 toward 24.3 V gains about
    // 2.56 V.
    volts_ += (volts - volts_) * (1 - std::exp(-dt / 0.5));
    ball_ += (ball_against_force() - ball_) * (1 - std::exp(-dt / kBallDampingSeconds));
}

double JsbsimAircraft::ready_until() const {
    if (live_) return std::numeric_limits<double>::infinity();
    // A run that failed lets the step come, which says why.
    if (run_->failed()) return std::numeric_limits<double>::infinity();
    // With n rows, steps up to row n - 1 can be had: 37 rows give 36/18 = 2 s.
    return static_cast<double>(run_->available()) * kStepSeconds - kStepSeconds;
}

double JsbsimAircraft::ground_speed_kt() const {
    return std::hypot(s_.north_fps, s_.east_fps) * kKtPerFps;
}

double JsbsimAircraft::track_true() const {
    // Below 0.5 kt the velocity gives no usable direction, so the heading stands in. atan2(east,
    // north) gives the bearing clockwise from north.
    return ground_speed_kt() > 0.5 ? wrap360(std::atan2(s_.east_fps, s_.north_fps) * 180 / kPi)
                                   : heading_true();
}

double JsbsimAircraft::ball_against_force() const {
    // The ball lies opposite the sideways force, over the vertical one.
    double vertical = std::fabs(s_.normal_g) > 0.2 ? std::fabs(s_.normal_g) : 0.2;
    // side_g = -0.05 at 1 g gives 0.05 / 0.25 = 0.2 of full deflection; anything past full scale
    // is held at ±1.
    return std::clamp(-s_.side_g / vertical / kBallFullScaleG, -1.0, 1.0);
}

double JsbsimAircraft::static_pressure_inhg() const {
    return s_.static_psf / kPsfPerInhg;
}

std::vector<std::pair<std::string, double>> JsbsimAircraft::model_state() const {
    // Flags such as on ground and the wheel contacts appear as 0 or 1 among the numbers.
    return {{"latitude (deg)", s_.lat},
            {"longitude (deg)", s_.lon},
            {"altitude (ft)", s_.alt_ft},
            {"height (ft)", s_.agl_ft},
            {"roll (deg)", s_.roll_deg},
            {"pitch (deg)", s_.pitch_deg},
            {"heading true (deg)", s_.heading_true},
            {"calibrated airspeed (kt)", s_.cas_kt},
            {"true airspeed (kt)", s_.tas_kt},
            {"vertical speed (ft/min)", s_.vertical_fpm},
            {"north (ft/s)", s_.north_fps},
            {"east (ft/s)", s_.east_fps},
            {"heading rate (deg/s)", s_.turn_deg_s},
            {"side force (g)", s_.side_g},
            {"static pressure (psf)", s_.static_psf},
            {"temperature (R)", s_.temperature_r},
            {"pressure altitude (ft)", s_.pressure_altitude_ft},
            {"engine (rpm)", s_.rpm},
            {"manifold (inHg)", s_.manifold_inhg},
            {"fuel flow (gal/h)", s_.fuel_flow_gph},
            {"on ground", s_.on_ground},
            {"throttle", s_.throttle},
            {"elevator", s_.elevator},
            {"aileron", s_.aileron},
            {"rudder", s_.rudder},
            {"nose wheel on ground", s_.nose_wheel},
            {"left wheel on ground", s_.left_wheel},
            {"right wheel on ground", s_.right_wheel},
            {"ground (ft)", s_.ground_ft}};
}

}  // namespace flight
