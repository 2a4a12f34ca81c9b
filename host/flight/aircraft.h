// aircraft.h - the one interface through which a flight's source moves the
// aircraft: the kinematic model (flight.h) or a real flight model run as a
// child process (jsbsim.h). The instruments, the timeline and the run read
// the aircraft only through this, so nothing above it knows which source
// flies.
#pragma once

#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "nav.h"
#include "scenario.h"

namespace flight {

struct Moment {
    double time;
    std::string text;
};

// A flight that cannot go on (the flight model died, stalled or is not
// installed); the message names the time.
struct FlightError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Aircraft {
public:
    explicit Aircraft(const Scenario& scenario);
    virtual ~Aircraft() = default;

    // Checkpoints: a copy of the aircraft as it is now, and the aircraft
    // put back as a copy of it was (the same kind, of the same scenario).
    // (An aircraft that cannot be copied, a live flight model's, has none.)
    virtual bool can_copy() const { return true; }
    virtual std::unique_ptr<Aircraft> copy() const = 0;
    virtual void restore(const Aircraft& from) = 0;

    // Flight, engine and electrical commands; others are ignored here.
    virtual void command(const Command& c, double now) = 0;
    // Moves the aircraft on by dt seconds, to time `now`.
    virtual void step(double now, double dt) = 0;
    // The time up to which step() has its state at hand, without waiting
    // for a flight model that flies ahead.
    virtual double ready_until() const;

    const Scenario& scenario() const { return scenario_; }
    const PlacedStation* station(const std::string& id) const;

    // State, as the instruments read it.
    virtual Position position() const = 0;
    virtual double heading_true() const = 0;
    double heading_mag() const { return wrap360(heading_true() - scenario_.variation); }
    virtual double ias_kt() const = 0;
    virtual double tas_kt() const = 0;
    virtual double vertical_fpm() const = 0;
    virtual double ground_speed_kt() const = 0;
    virtual double track_true() const = 0;
    virtual double turn_rate() const = 0;  // degrees per second, right positive
    virtual double ball() const = 0;       // sideways, right positive, in tube widths
    virtual bool on_ground() const = 0;
    virtual double agl_ft() const = 0;
    virtual double static_pressure_inhg() const = 0;  // at the aircraft
    virtual double air_temperature_c() const = 0;
    virtual double rpm() const = 0;
    virtual double manifold_inhg() const = 0;
    virtual double fuel_flow_gph() const = 0;
    virtual bool engine_running() const = 0;
    bool powered() const { return volts() > kBusMinVolts; }
    virtual double volts() const = 0;

    // The model's own state beyond the instruments', as (name, value) pairs
    // for the run's flight.csv; the names are the same at every step.
    virtual std::vector<std::pair<std::string, double>> model_state() const { return {}; }

    // Notable moments (lift-off, captures, touchdown), for the run's log.
    const std::vector<Moment>& moments() const { return moments_; }

    static constexpr double kBusMinVolts = 10.0;

protected:
    void note(double time, const std::string& text) { moments_.push_back({time, text}); }
    // Copies for checkpoints. Assigning takes the moments only: the
    // stations stay where the instruments point at them.
    Aircraft(const Aircraft&) = default;
    Aircraft& operator=(const Aircraft& o) {
        moments_ = o.moments_;
        return *this;
    }

private:
    const Scenario& scenario_;
    std::map<std::string, PlacedStation> stations_;
    std::vector<Moment> moments_;
};

// The variation a station's radials are counted from: a VOR of the
// navigation data has its own, any other the scenario's.
double radial_variation(const Scenario& scenario, const std::string& station);

// The aircraft a scenario names: the kinematic model, or the flight model
// its `aircraft` line asks for, flown whole before the first step, or
// (`whole` false) flying ahead while the aircraft steps.
std::unique_ptr<Aircraft> make_aircraft(const Scenario& scenario, bool whole = true);

}  // namespace flight
