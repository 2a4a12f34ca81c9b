// instruments.cpp - see instruments.h.
#include "instruments.h"

#include <cmath>

namespace flight {

namespace {

// Constants of the pressure-altitude formula in indicated_altitude below: height in feet =
// 145366.45 × (1 − (static / setting)^0.190263).
constexpr double kAtmosphereFt = 145366.45;
constexpr double kAtmosphereExponent = 0.190263;

// What an altimeter shows: the height in the standard atmosphere at which
// the static pressure stands, counted from the setting instead of the
// standard sea-level pressure.
double indicated_altitude(double static_inhg, double setting_inhg) {
    // The negated test also catches NaN: a zero, negative or NaN setting reads 0 ft instead of
    // dividing by it.
    if (!(setting_inhg > 0)) return 0;
    // With the static pressure equal to the setting the ratio is 1 and the altimeter reads 0 ft; a
    // lower static pressure gives a ratio under 1 and a positive height.
    return kAtmosphereFt * (1 - std::pow(static_inhg / setting_inhg, kAtmosphereExponent));
}

}  // namespace

Instruments::Instruments(const Aircraft& aircraft) : aircraft_(aircraft) {}

// aircraft_ is a reference and cannot be rebound, so the target keeps its own aircraft; only the
// receivers, the ADF station and frequency and the clock's fraction are taken.
Instruments& Instruments::operator=(const Instruments& o) {
    receivers_[0] = o.receivers_[0];
    receivers_[1] = o.receivers_[1];
    adf_ = o.adf_;
    adf_frequency_ = o.adf_frequency_;
    clock_fraction_ = o.clock_fraction_;
    return *this;
}

void Instruments::tune(Radio radio, const std::string& station) {
    // An empty name tunes nothing, so the radio goes silent.
    const PlacedStation* st = station.empty() ? nullptr : aircraft_.station(station);
    if (radio == Radio::kAdf) {
        adf_ = st;
        return;
    }
    // A fresh Receiver has frequency 0, so retune leaves a receiver tuned by name alone; its DME
    // tracking and speed restart too.
    Receiver& r = receivers_[radio == Radio::kNav1 ? 0 : 1];
    r = Receiver{};
    r.station = st;
}

const PlacedStation* Instruments::best_on(Radio radio, double frequency, double course_mag,
                                          const PlacedStation* current) const {
    bool adf = radio == Radio::kAdf;
    const PlacedStation* best = nullptr;
    // Scores are distances in nm, and a station not received gets 1e6 added. A received station 40
    // nm off (score 40) therefore beats an unheard one 5 nm off (score 1000005). On equal scores
    // the first in the scenario's order wins, since the test is strictly less.
    double best_score = 1e300;
    Position here = aircraft_.position();
    auto received = [&](const PlacedStation& placed) {
        return adf ? adf_reading(placed, here, aircraft_.heading_true()).received
                   : nav_reading(placed, here, aircraft_.agl_ft(), course_mag, aircraft_.scenario().variation).received;
    };
    // The station it has it keeps while it hears it: two localizers of one
    // runway share a frequency, and only the one in use transmits.
    if (current != nullptr && received(*current)) return current;
    for (const Station& st : aircraft_.scenario().stations) {
        // Stations with no frequency are skipped. Tolerance is 0.5 for the ADF (kHz) and 0.005 for
        // NAV (MHz).
        if (st.frequency == 0 || std::fabs(st.frequency - frequency) > (adf ? 0.5 : 0.005)) continue;
        // The ADF takes only NDBs, and the NAV receivers take everything but NDBs.
        if (adf != (st.kind == StationKind::kNdb)) continue;
        const PlacedStation* placed = aircraft_.station(st.id);
        // A station the aircraft has not placed cannot be received or measured, so it is passed
        // over.
        if (placed == nullptr) continue;
        double nm = inverse(placed->antenna.lat, placed->antenna.lon, here.lat, here.lon).distance_m / kMetresPerNm;
        double score = received(*placed) ? nm : 1e6 + nm;
        if (score < best_score) best_score = score, best = placed;
    }
    return best;
}

std::string Instruments::tune_frequency(Radio radio, double frequency) {
    // The first choice uses course 0 and no current station; from the next update on, retune
    // chooses again with the selected course.
    const PlacedStation* st = best_on(radio, frequency, 0, nullptr);
    if (radio == Radio::kAdf) {
        adf_ = st;
        adf_frequency_ = frequency;
    } else {
        Receiver& r = receivers_[radio == Radio::kNav1 ? 0 : 1];
        r = Receiver{};
        r.station = st;
        r.frequency = frequency;
    }
    return st != nullptr ? st->station->id : "";
}

// A receiver on a frequency follows the station it receives best; a new
// station's DME starts its tracking afresh.
void Instruments::retune(Receiver& r, Radio radio, double course_mag) {
    // Receivers tuned by name (frequency 0) keep their station.
    if (r.frequency == 0) return;
    const PlacedStation* st = best_on(radio, r.frequency, course_mag, r.station);
    // Keeping the same station keeps the DME's range history and smoothed speed. Only a change of
    // station resets them.
    if (st == r.station) return;
    double frequency = r.frequency;
    r = Receiver{};
    r.station = st;
    r.frequency = frequency;
}

void Instruments::start(host::VariableStore& store) {
    const Scenario& s = aircraft_.scenario();
    // The scenario's time of day in seconds is split into whole hours, minutes and seconds, with
    // the fraction held outside the variables. For example, 45296.5 s gives 12, 34, 56 and a
    // fraction of 0.5.
    double t = s.time_of_day;
    store.set_f64(token::kClockHours, std::floor(t / 3600));
    store.set_f64(token::kClockMinutes, std::floor(std::fmod(t, 3600) / 60));
    store.set_f64(token::kClockSeconds, std::floor(std::fmod(t, 60)));
    clock_fraction_ = t - std::floor(t);
    store.set_f64(token::kEngineSeconds, s.hours * 3600);
    store.set_f64(token::kAltimeterSetting, 29.92);
    store.set_f64(token::kTemperatureUnit, s.celsius ? 1 : 0);
    // The heading bug and its knob start on the rounded magnetic heading.
    double heading = std::round(aircraft_.heading_mag());
    store.set_f64(token::kHeadingBug, heading);
    store.set_f64(token::kHeadingBugKnob, heading);
}

void Instruments::update_receiver(Receiver& r, double course_mag, double dt) {
    // With no station or no power, both the reading and the DME tracking are cleared, so the speed
    // restarts its settling once a signal returns.
    if (r.station == nullptr || !aircraft_.powered()) {
        r.reading = NavReading{};
        r.last_range = -1;
        r.tracked = 0;
        return;
    }
    r.reading = nav_reading(*r.station, aircraft_.position(), aircraft_.agl_ft(), course_mag,
                            aircraft_.scenario().variation);
    if (!r.reading.dme_received) {
        r.last_range = -1;
        r.tracked = 0;
        return;
    }
    // The DME's speed is how fast the range changes, smoothed as the
    // receiver's tracking does.
    if (r.last_range >= 0 && dt > 0) {
        // The range change in nm divided by dt in seconds, times 3600, gives knots. For example,
        // 10.00 to 9.99 nm in 0.25 s is 144 kt.
        double closing = std::fabs(r.reading.dme_nm - r.last_range) / dt * 3600;
        // The first sample is taken as it is. Later ones move toward the new value by 1 −
        // e^(−dt/2); a step of 1/18 s moves it by about 2.7 %.
        r.speed = r.tracked == 0 ? closing : r.speed + (closing - r.speed) * (1 - std::exp(-dt / kDmeSpeedLagS));
        r.tracked += dt;
    }
    r.last_range = r.reading.dme_nm;
}

void Instruments::write_dme(host::VariableStore& store, const Receiver& r, std::uint32_t distance,
                            std::uint32_t speed) {
    bool have = r.reading.dme_received;
    store.set_f64(distance, have ? r.reading.dme_nm : -1.0);
    // Both values read −1 without a DME reply, and the speed also reads −1 until the range has
    // been tracked for kDmeSpeedSettleS.
    store.set_f64(speed, have && r.tracked >= kDmeSpeedSettleS ? r.speed : -1.0);
}

void Instruments::write_nav1(host::VariableStore& store, const Receiver& r) {
    const NavReading& n = r.reading;
    bool powered = aircraft_.powered();
    store.set_f64(token::kNav1Unpowered, powered ? 0 : 1);
    store.set_f64(token::kNav1Signal, n.received ? 1 : -1);
    store.set_i32(token::kNav1ToFrom, n.received ? n.to_from : 0);
    store.set_f64(token::kNav1Deviation, n.received ? n.deviation : 0);
    // The HSI bar runs the opposite way to the deviation's sign: a deviation of 1 writes about
    // −80.6.
    store.set_f64(token::kHsiDeviation, n.received ? -kHsiFullScale * n.deviation : 0);
    store.set_f64(token::kNav1GlideslopeReceived, n.glideslope_received ? 1 : 0);
    store.set_f64(token::kNav1Glideslope, n.glideslope_received ? n.glideslope : 0);
    write_dme(store, r, token::kNav1Distance, token::kNav1Speed);
}

void Instruments::write_nav2(host::VariableStore& store, const Receiver& r) {
    const NavReading& n = r.reading;
    // NAV2's TO/FROM variable is 16-bit unsigned, unlike NAV1's 32-bit integer.
    store.set_u16(token::kNav2ToFrom, static_cast<std::uint16_t>(n.received ? n.to_from : 0));
    store.set_f64(token::kNav2Deviation, n.received ? kNav2FullScale * n.deviation : 0);
    write_dme(store, r, token::kNav2Distance, token::kNav2Speed);
}

void Instruments::update(host::VariableStore& store, double dt, const FailedFn& failed) {
    const Aircraft& a = aircraft_;
    auto broken = [&](std::uint32_t key) { return failed && failed(key); };

    // Clocks: the time of day and the engine's hours run on from whatever
    // the variables hold, so that the clock's setting events stick.
    double t = store.number(token::kClockHours) * 3600 + store.number(token::kClockMinutes) * 60 +
               store.number(token::kClockSeconds) + clock_fraction_ + dt;
    // The clock wraps at 24 hours, and the next line lifts a negative sum, set by a clock event,
    // back into the day.
    t = std::fmod(t, 24 * 3600.0);
    if (t < 0) t += 24 * 3600.0;
    // Steps of 1/18 s do not add up to whole seconds exactly.
    if (std::fabs(t - std::round(t)) < 1e-6) t = std::round(t);
    double whole = std::floor(t);
    clock_fraction_ = t - whole;
    store.set_f64(token::kClockHours, std::floor(whole / 3600));
    store.set_f64(token::kClockMinutes, std::floor(std::fmod(whole, 3600) / 60));
    store.set_f64(token::kClockSeconds, std::fmod(whole, 60));
    // The engine's hours count only while it runs, adding onto whatever the variable holds.
    if (a.engine_running()) store.set_f64(token::kEngineSeconds, store.number(token::kEngineSeconds) + dt);

    // Air data and engine.
    store.set_f64(token::kAirspeed, a.ias_kt());
    store.set_f64(token::kVerticalSpeed, a.vertical_fpm() * kVerticalSpeedPerFpm);
    store.set_f64(token::kAltitude, indicated_altitude(a.static_pressure_inhg(), store.number(token::kAltimeterSetting)));
    store.set_f64(token::kRpm, a.rpm());
    store.set_f64(token::kManifold, a.manifold_inhg() * kPsfPerInhg);
    store.set_f64(token::kFuelFlow, a.fuel_flow_gph());
    store.set_f64(token::kAirTemperature, a.air_temperature_c() / kTemperatureUnitC);
    store.set_f64(token::kVolts, a.volts());

    // Gyros, electric: without power the turn coordinator shows its flag
    // and its gyro stands.
    bool powered = a.powered();
    // The turn coordinator's gyro needs power and no active failure; otherwise it shows 0 and the
    // flag.
    bool turn_gyro = powered && !broken(failure::kTurnCoordinator);
    store.set_f64(token::kHeading, a.heading_mag());
    store.set_f64(token::kTurnRate, turn_gyro ? a.turn_rate() / kStandardRateDegPerS * kTurnPerStandardRate : 0);
    store.set_f64(token::kBall, a.ball() * kBallFullScale);
    store.set_i32(token::kTurnFlag, turn_gyro ? 0 : 1);

    // Radios.
    retune(receivers_[0], Radio::kNav1, store.number(token::kNav1Course));
    retune(receivers_[1], Radio::kNav2, store.number(token::kNav2Course));
    // An ADF tuned by frequency chooses its station again at every update.
    if (adf_frequency_ != 0) adf_ = best_on(Radio::kAdf, adf_frequency_, 0, adf_);
    update_receiver(receivers_[0], store.number(token::kNav1Course), dt);
    update_receiver(receivers_[1], store.number(token::kNav2Course), dt);
    // A broken receiver hears nothing; a broken DME gets no reply.
    for (int i : {0, 1}) {
        NavReading& n = receivers_[i].reading;
        // Failures are applied after the readings are taken and before they are written, so a
        // broken unit's signal is gone from the gauges every step.
        if (broken(i == 0 ? failure::kNav1 : failure::kNav2)) {
            n.received = n.localizer = n.glideslope_received = false;
            n.to_from = 0;
            n.deviation = n.glideslope = 0;
        }
        if (broken(failure::kDme)) {
            n.dme_received = false;
            // Clearing the tracking means that once the DME works again its speed waits out
            // kDmeSpeedSettleS afresh.
            receivers_[i].tracked = 0;
            receivers_[i].last_range = -1;
        }
    }
    write_nav1(store, receivers_[0]);
    write_nav2(store, receivers_[1]);
    // The needle stays parked unless there is a station, power, no ADF failure and a received
    // signal.
    double bearing = kAdfParkedDeg;
    if (adf_ != nullptr && powered && !broken(failure::kAdf)) {
        AdfReading r = adf_reading(*adf_, a.position(), a.heading_true());
        if (r.received) bearing = r.relative_bearing;
    }
    store.set_f64(token::kAdfBearing, bearing);
}

}  // namespace flight
