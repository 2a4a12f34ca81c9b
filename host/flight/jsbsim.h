// jsbsim.h - the aircraft flown by a real flight model: JSBSim, the program
// FlightGear's package installs, flying FlightGear's Cessna 172P.
//
// panelhost builds a run tree in a fresh temporary folder from the
// installed model files (leaving out the systems that divide by zero with
// the aircraft at rest: floats and cabin heat) plus its own two system
// files (the properties the simulator around the model normally provides,
// and the autopilot), writes the scenario's flight commands as a JSBSim
// script that sets the autopilot's targets at their times, and runs JSBSim
// as a child process to the end of the scenario. JSBSim steps in fixed
// frames of its own, never against the wall clock, and writes the state at
// every step of panelhost's timeline (1/18 s) to a CSV file in the run
// tree, which panelhost then reads step by step. No socket is opened: the
// script and the file are the only channels. A JSBSim that dies or stops
// writing ends the flight with an error naming the simulated time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "aircraft.h"

namespace flight {

class JsbsimLive;
class JsbsimSetter;

// Where the package installs the program; PANELHOST_JSBSIM overrides it.
inline constexpr const char* kJsbsimProgram = "/usr/games/JSBSim";
// JSBSim's own frame: 8 frames to each of panelhost's steps.
inline constexpr int kJsbsimFramesPerStep = 8;
// A JSBSim whose output does not grow for this long has stalled (it runs a
// minute of flight in well under a second).
inline constexpr double kJsbsimStallSeconds = 20.0;
// The systems of the installed model that divide by zero at rest.
inline constexpr const char* kLeftOutSystems[] = {"hydrodynamics", "c172p-hydrodynamics", "c172p-heat"};
inline constexpr double kKtPerFps = 0.592484;
// The c172p's fuel: both wing tanks nearly full (pounds of avgas).
inline constexpr double kFuelPerTankLbs = 120.0;
// JSBSim's height of the c172p's reference point standing on its wheels.
inline constexpr double kRestHeightFt = 4.25;
// A flight flown by hand with its engine running starts it on the ground
// with the starter for this long.
inline constexpr double kEngineStartSeconds = 3.0;
// The model runs this long past the scenario's end, so the last step has
// its row.
inline constexpr double kRunPastEndS = 1.0;
// The ball's tube: the sideways force (in g, over the vertical) that puts
// the ball against its end.
inline constexpr double kBallFullScaleG = 0.25;
// The ball lies in a liquid that damps it: it follows the sideways force
// with this time constant (a jolt of one step, such as the gear settling
// onto the ground at the start, barely moves it).
inline constexpr double kBallDampingSeconds = 0.3;
// Electrics: the flight model has no bus of its own; these are panelhost's.
inline constexpr double kAlternatorRpm = 900.0, kAlternatorVolts = 28.1, kBatteryVolts = 24.3,
                        kCrankingVolts = 20.6;

// One step of the flight model's output.
struct JsbsimState {
    double time = 0;
    double lat = 0, lon = 0, alt_ft = 0, agl_ft = 0;
    double roll_deg = 0, pitch_deg = 0, heading_true = 0;
    double cas_kt = 0, tas_kt = 0, vertical_fpm = 0, north_fps = 0, east_fps = 0, turn_deg_s = 0;
    double side_g = 0, normal_g = 1;
    double static_psf = 0, temperature_r = 0, pressure_altitude_ft = 0;
    double rpm = 0, manifold_inhg = 0, fuel_flow_gph = 0;
    double on_ground = 0;
    double throttle = 0, elevator = 0, aileron = 0, rudder = 0;
    double line_captured = 0, glideslope_captured = 0, flaring = 0, landed = 0;
    double nose_wheel = 0, left_wheel = 0, right_wheel = 0;  // 1 on the ground
    double ground_ft = 0;  // the ground's elevation under the aircraft
};

class JsbsimRun;

class JsbsimAircraft : public Aircraft {
public:
    // Runs the flight model; with `whole`, waits for the whole flight and
    // throws FlightError if JSBSim is missing, dies or stalls (no output for
    // `stall_seconds`). Without, it flies on while the aircraft steps,
    // and a step the model has not flown yet waits for it: a failure shows
    // at the step that cannot be had, as a FlightError of step().
    // A flight flown by hand (Scenario::hand) steps the model live as it
    // goes (jsbsim_live.h), its commands sent at their steps, instead: it
    // has no checkpoints.
    explicit JsbsimAircraft(const Scenario& scenario, double stall_seconds = kJsbsimStallSeconds, bool whole = true);
    ~JsbsimAircraft() override;

    bool can_copy() const override { return !live_; }
    std::unique_ptr<Aircraft> copy() const override { return std::unique_ptr<Aircraft>(new JsbsimAircraft(*this)); }
    void restore(const Aircraft& from) override { *this = dynamic_cast<const JsbsimAircraft&>(from); }

    void command(const Command& c, double now) override;
    void step(double now, double dt) override;
    double ready_until() const override;

    Position position() const override { return {s_.lat, s_.lon, s_.alt_ft}; }
    double heading_true() const override { return wrap360(s_.heading_true); }
    double ias_kt() const override { return std::max(s_.cas_kt, 0.0); }
    double tas_kt() const override { return s_.tas_kt; }
    double vertical_fpm() const override { return s_.vertical_fpm; }
    double ground_speed_kt() const override;
    double track_true() const override;
    double turn_rate() const override { return s_.turn_deg_s; }
    double ball() const override { return ball_; }
    bool on_ground() const override { return s_.on_ground != 0; }
    double agl_ft() const override { return s_.agl_ft; }
    double static_pressure_inhg() const override;
    double air_temperature_c() const override { return (s_.temperature_r - 491.67) / 1.8; }
    double rpm() const override { return s_.rpm; }
    double manifold_inhg() const override { return s_.manifold_inhg; }
    double fuel_flow_gph() const override { return s_.fuel_flow_gph; }
    bool engine_running() const override { return s_.rpm > kRunningRpm; }
    double volts() const override { return volts_; }
    std::vector<std::pair<std::string, double>> model_state() const override;
    // The model's state at the present step, as it wrote it.
    const JsbsimState& state() const { return s_; }

    static constexpr double kRunningRpm = 400.0;

private:
    // Where the sideways force of the model's step puts the ball, undamped.
    double ball_against_force() const;

    std::shared_ptr<JsbsimRun> run_;  // shared by the checkpoints' copies
    std::shared_ptr<JsbsimLive> live_;
    std::shared_ptr<JsbsimSetter> setter_;
    JsbsimState s_;
    double now_ = 0;
    bool master_ = false, starter_ = false;
    double volts_ = 0;
    double ball_ = 0;
    bool airborne_once_ = false;
    std::string line_ = "course", glideslope_ = "glideslope";
};

// The pieces, for tests: the script of a scenario's commands, and the
// reading of the output.
std::string jsbsim_script(const Scenario& scenario, double end);
std::vector<JsbsimState> parse_jsbsim_output(const std::string& csv);

}  // namespace flight
