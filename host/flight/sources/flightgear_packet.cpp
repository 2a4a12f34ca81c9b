// flightgear_packet.cpp - see flightgear_packet.h.
#include "flightgear_packet.h"

#include <algorithm>
#include <cmath>

#include "instruments.h"
#include "jsbsim.h"
#include "numbers.h"

namespace flight::feed {

namespace {

constexpr double kBig = 1e9;

}  // namespace

// Ranges: what the gauges can show, with room to spare, so that a value
// beyond lands at the dial's stop rather than reaching a gauge as a number
// it was not built for (an rpm of 1e300, a deviation of 40 full scales).
// Flags are 0 or 1 and read "on" above 0.5.
const std::array<FieldInfo, kFeedFieldCount> kFields = {{
    {"/sim/time/elapsed-sec", 0, kBig, 0, false},
    {"/instrumentation/airspeed-indicator/indicated-speed-kt", 0, 1000, 0, false},
    {"/instrumentation/altimeter/indicated-altitude-ft", -2000, 100000, 0, false},
    {"/instrumentation/altimeter/setting-inhg", 25, 35, 29.92, false},
    {"/instrumentation/vertical-speed-indicator/indicated-speed-fpm", -10000, 10000, 0, false},
    {"/instrumentation/heading-indicator/indicated-heading-deg", 0, 360, 0, true},
    {"/autopilot/settings/heading-bug-deg", 0, 360, 0, true},
    {"/instrumentation/turn-indicator/indicated-turn-rate", -5, 5, 0, false},
    {"/instrumentation/turn-indicator/spin", 0, 1, 0, false},
    {"/instrumentation/slip-skid-ball/indicated-slip-skid", -10, 10, 0, false},
    {"/engines/engine[0]/rpm", 0, 5000, 0, false},
    {"/engines/engine[0]/mp-osi", 0, 60, 0, false},
    {"/engines/engine[0]/fuel-flow-gph", 0, 100, 0, false},
    {"/environment/temperature-degc", -90, 70, 15, false},
    {"/systems/electrical/volts", 0, 40, 0, false},
    {"/instrumentation/clock/indicated-sec", -kBig, kBig, 0, false},
    {"/sim/time/local-offset", -86400, 86400, 0, false},
    {"/instrumentation/clock/offset-sec", -86400, 86400, 0, false},
    {"/instrumentation/nav[0]/radials/selected-deg", 0, 360, 0, true},
    {"/instrumentation/nav[0]/heading-needle-deflection-norm", -1, 1, 0, false},
    {"/instrumentation/nav[0]/to-flag", 0, 1, 0, false},
    {"/instrumentation/nav[0]/from-flag", 0, 1, 0, false},
    {"/instrumentation/nav[0]/in-range", 0, 1, 0, false},
    {"/instrumentation/nav[0]/nav-loc", 0, 1, 0, false},
    {"/instrumentation/nav[0]/has-gs", 0, 1, 0, false},
    {"/instrumentation/nav[0]/gs-in-range", 0, 1, 0, false},
    {"/instrumentation/nav[0]/gs-needle-deflection-norm", -1, 1, 0, false},
    {"/instrumentation/nav[0]/operable", 0, 1, 0, false},
    {"/instrumentation/nav[0]/frequencies/selected-mhz", 0, 200, 0, false},
    {"/instrumentation/nav[1]/radials/selected-deg", 0, 360, 0, true},
    {"/instrumentation/nav[1]/heading-needle-deflection-norm", -1, 1, 0, false},
    {"/instrumentation/nav[1]/to-flag", 0, 1, 0, false},
    {"/instrumentation/nav[1]/from-flag", 0, 1, 0, false},
    {"/instrumentation/nav[1]/in-range", 0, 1, 0, false},
    {"/instrumentation/nav[1]/operable", 0, 1, 0, false},
    {"/instrumentation/nav[1]/frequencies/selected-mhz", 0, 200, 0, false},
    {"/instrumentation/dme/indicated-distance-nm", 0, 999, -1, false},
    {"/instrumentation/dme/indicated-ground-speed-kt", 0, 999, -1, false},
    {"/instrumentation/dme/in-range", 0, 1, 0, false},
    {"/instrumentation/dme/operable", 0, 1, 0, false},
    {"/instrumentation/dme/frequencies/selected-mhz", 0, 200, 0, false},
    {"/instrumentation/adf/indicated-bearing-deg", 0, 360, 0, true},
    {"/instrumentation/adf/in-range", 0, 1, 0, false},
    {"/instrumentation/adf/operable", 0, 1, 0, false},
    {"/instrumentation/adf/rotation-deg", 0, 360, 0, true},
    {"/instrumentation/airspeed-indicator/serviceable", 0, 1, 1, false},
    {"/instrumentation/altimeter/serviceable", 0, 1, 1, false},
    {"/instrumentation/vertical-speed-indicator/serviceable", 0, 1, 1, false},
    {"/instrumentation/heading-indicator/serviceable", 0, 1, 1, false},
    {"/instrumentation/turn-indicator/serviceable", 0, 1, 1, false},
    {"/instrumentation/nav[0]/serviceable", 0, 1, 1, false},
    {"/instrumentation/nav[1]/serviceable", 0, 1, 1, false},
    {"/instrumentation/dme/serviceable", 0, 1, 1, false},
    {"/instrumentation/adf/serviceable", 0, 1, 1, false},
}};

namespace {

// NaN always becomes the field's `none`. Degree fields also send either infinity to `none`, and
// wrap any finite value into 0 to 360: 725 gives 5, and -30 gives 330. Every other field is
// clamped to its bounds, so "+inf" on the rpm field reads as 5000.
double clamp_field(const FieldInfo& f, double v) {
    if (std::isnan(v)) return f.none;
    if (f.degrees) {
        if (!std::isfinite(v)) return f.none;
        // fmod keeps the sign of v, which is why a negative remainder is moved up by one turn
        // below.
        double w = std::fmod(v, 360.0);
        return w < 0 ? w + 360.0 : w;
    }
    return std::clamp(v, f.low, f.high);
}

// Flags are printed as numbers; anything above one half reads as on, so 0.3 is off.
bool on(double flag) { return flag > 0.5; }

}  // namespace

PacketResult read_packet(std::string_view bytes) {
    // The size is checked before the line ending is trimmed, so a 4097-byte datagram is refused
    // even when its last byte is a newline.
    if (bytes.size() > kMaxPacketBytes)
        return {std::nullopt, std::to_string(bytes.size()) + " bytes, above the " + std::to_string(kMaxPacketBytes) +
                                  " a packet may have"};
    if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    std::size_t comma = bytes.find(',');
    // The mark is the text before the first comma. A datagram with no comma at all compares whole;
    // a bare "PH1" passes here but is refused below as 0 numbers.
    if (bytes.substr(0, comma) != kPacketMark)
        return {std::nullopt, "does not start with " + std::string(kPacketMark) +
                                  ": not panelhost's protocol file, or another version of it"};
    Packet p;
    std::size_t n = 0;
    // Each comma opens one field: the text up to the next comma, or up to the end for the last
    // field.
    while (comma != std::string_view::npos) {
        std::size_t start = comma + 1;
        comma = bytes.find(',', start);
        std::string_view text = bytes.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // This runs before the field is parsed, so a packet with one field too many is refused
        // without reading that field.
        if (n == kFeedFieldCount)
            return {std::nullopt, "more than the " + std::to_string(kFeedFieldCount) + " numbers of a packet"};
        std::optional<double> v = host::parse_real(text);
        if (!v) return {std::nullopt, "field " + std::to_string(n + 1) + " (" + kFields[n].property + ") is not a number"};
        // Clamping here keeps every value in the Packet finite and within its row's range.
        p.v[n] = clamp_field(kFields[n], *v);
        ++n;
    }
    // A packet with too few numbers is refused whole; no field of it reaches the variables.
    if (n != kFeedFieldCount)
        return {std::nullopt, std::to_string(n) + " numbers, not the " + std::to_string(kFeedFieldCount) + " of a packet"};
    return {p, {}};
}

int dme_receiver(const Packet& p) {
    // Frequencies are printed to 0.01 MHz; channels lie 0.05 apart.
    auto same = [](double a, double b) { return a > 0 && std::fabs(a - b) < 0.005; };
    // NAV1 is tried first, so when both receivers share the DME's frequency the DME follows NAV1.
    if (same(p[kDmeMhz], p[kNav1Mhz])) return 0;
    if (same(p[kDmeMhz], p[kNav2Mhz])) return 1;
    return -1;
}

std::array<FedFailure, 9> fed_failures(const Packet& p) {
    // A unit counts as failed whenever its serviceable flag is not on; a serviceable value of 0.3
    // reports a failure.
    auto out = [&](std::uint32_t key, Field f) { return FedFailure{key, !on(p[f])}; };
    return {{
        out(6, kAirspeedServiceable),
        out(7, kAltimeterServiceable),
        out(19, kVsiServiceable),
        out(11, kHeadingServiceable),
        out(failure::kTurnCoordinator, kTurnServiceable),
        out(failure::kNav1, kNav1Serviceable),
        out(failure::kNav2, kNav2Serviceable),
        out(failure::kDme, kDmeServiceable),
        out(failure::kAdf, kAdfServiceable),
    }};
}

double clock_day_seconds(const host::VariableStore& store) {
    // Hours, minutes and seconds are combined into one count: 13:05:30 gives 47130.
    return store.number(token::kClockHours) * 3600 + store.number(token::kClockMinutes) * 60 +
           store.number(token::kClockSeconds);
}

void write_variables(const Packet& p, host::VariableStore& store, std::optional<double> clock_offset) {
    namespace t = token;
    store.set_f64(t::kAirspeed, p[kAirspeedKt]);
    store.set_f64(t::kAltitude, p[kAltitudeFt]);
    store.set_f64(t::kAltimeterSetting, p[kSettingInhg]);
    store.set_f64(t::kVerticalSpeed, p[kVerticalFpm] * kVerticalSpeedPerFpm);
    store.set_f64(t::kHeading, p[kHeadingDeg]);
    store.set_f64(t::kHeadingBug, p[kHeadingBugDeg]);
    store.set_f64(t::kHeadingBugKnob, p[kHeadingBugDeg]);

    // The turn coordinator's flag shows while its gyro runs down, as
    // FlightGear's own flag does below 0.9 of full speed... or out of service.
    bool gyro = p[kTurnSpin] >= kTurnGyroFlagSpin && on(p[kTurnServiceable]);
    store.set_f64(t::kTurnRate, p[kTurnRate] * kTurnPerStandardRate);
    store.set_i32(t::kTurnFlag, gyro ? 0 : 1);
    // FlightGear's ball is the sideways force over the vertical one, times
    // 10; the ball lies opposite the force.
    store.set_f64(t::kBall, std::clamp(-p[kSlipSkid] / 10 / kBallFullScaleG, -1.0, 1.0) * kBallFullScale);

    store.set_f64(t::kRpm, p[kRpm]);
    store.set_f64(t::kManifold, p[kManifoldInhg] * kPsfPerInhg);
    store.set_f64(t::kFuelFlow, p[kFuelFlowGph]);
    store.set_f64(t::kAirTemperature, p[kAirTemperatureC] / kTemperatureUnitC);
    store.set_f64(t::kVolts, p[kVolts]);

    // The clock shows local time: the clock's own time (universal time and
    // the offset its buttons set) moved to the time zone.
    double shift = clock_offset ? *clock_offset - p[kClockOffset] : 0;
    // floor drops the fraction of a second. fmod can return a negative number: 3600 s universal
    // time with a local offset of -7200 gives -3600, and adding 86400 turns that into 82800, shown
    // as 23:00:00.
    double day = std::fmod(std::floor(p[kClockSeconds] + shift + p[kLocalOffset]), 86400.0);
    if (day < 0) day += 86400;
    store.set_f64(t::kClockHours, std::floor(day / 3600));
    store.set_f64(t::kClockMinutes, std::floor(std::fmod(day, 3600) / 60));
    store.set_f64(t::kClockSeconds, std::fmod(day, 60));

    // NAV1: FlightGear's receiver gives TO and FROM as two flags, both off
    // without a signal.
    bool nav1 = on(p[kNav1Operable]) && on(p[kNav1InRange]);
    // Without a signal the indicator shows neither TO nor FROM (0). With a signal, TO wins over
    // FROM when both flags are on.
    int to_from1 = !nav1 ? 0 : on(p[kNav1To]) ? 1 : on(p[kNav1From]) ? 2 : 0;
    store.set_f64(t::kNav1Course, p[kNav1Course]);
    store.set_f64(t::kNav1CourseKnob, p[kNav1Course]);
    // Unpowered depends only on the operable flag, while the signal below also needs the receiver
    // in range. An operable receiver out of range therefore loses its signal but stays powered.
    store.set_f64(t::kNav1Unpowered, on(p[kNav1Operable]) ? 0 : 1);
    store.set_f64(t::kNav1Signal, nav1 ? 1 : -1);
    store.set_i32(t::kNav1ToFrom, to_from1);
    // Without a signal the needle centres, and the HSI's deviation follows it, scaled and with the
    // opposite sign.
    double dev1 = nav1 ? p[kNav1Deflection] : 0;
    store.set_f64(t::kNav1Deviation, dev1);
    store.set_f64(t::kHsiDeviation, -kHsiFullScale * dev1);
    // A glideslope is received only on a localizer with a glideslope in range, and only while NAV1
    // has its own signal.
    bool gs = nav1 && on(p[kNav1Localizer]) && on(p[kNav1HasGlideslope]) && on(p[kNav1GlideslopeInRange]);
    store.set_f64(t::kNav1GlideslopeReceived, gs ? 1 : 0);
    // FlightGear's needle deflects up with the path above the aircraft;
    // the variable is positive with the aircraft above the path.
    store.set_f64(t::kNav1Glideslope, gs ? -p[kNav1Glideslope] : 0);

    bool nav2 = on(p[kNav2Operable]) && on(p[kNav2InRange]);
    int to_from2 = !nav2 ? 0 : on(p[kNav2To]) ? 1 : on(p[kNav2From]) ? 2 : 0;
    store.set_f64(t::kNav2Course, p[kNav2Course]);
    store.set_u16(t::kNav2ToFrom, static_cast<std::uint16_t>(to_from2));
    // NAV2's needle is scaled here by its own full scale, unlike NAV1's deviation, which is
    // written unscaled.
    store.set_f64(t::kNav2Deviation, nav2 ? kNav2FullScale * p[kNav2Deflection] : 0);

    // One DME, shown on the channel of the receiver it is tuned with.
    int dme = on(p[kDmeOperable]) && on(p[kDmeInRange]) ? dme_receiver(p) : -1;
    store.set_f64(t::kNav1Distance, dme == 0 ? p[kDmeNm] : -1.0);
    store.set_f64(t::kNav1Speed, dme == 0 ? p[kDmeKt] : -1.0);
    store.set_f64(t::kNav2Distance, dme == 1 ? p[kDmeNm] : -1.0);
    store.set_f64(t::kNav2Speed, dme == 1 ? p[kDmeKt] : -1.0);

    bool adf = on(p[kAdfOperable]) && on(p[kAdfInRange]);
    // Without a signal the ADF needle goes to its parked bearing. The card is a setting, not a
    // signal, so it is written either way.
    store.set_f64(t::kAdfBearing, adf ? p[kAdfBearing] : kAdfParkedDeg);
    store.set_f64(t::kAdfCard, p[kAdfCard]);
}

// Only the flags, the needles that depend on a signal, and the turn rate are reset. Airspeed,
// altitude, the engine and the clock keep the values of the last packet written.
void write_dead_feed(host::VariableStore& store) {
    namespace t = token;
    store.set_i32(t::kTurnFlag, 1);
    store.set_f64(t::kTurnRate, 0);
    store.set_f64(t::kNav1Unpowered, 1);
    store.set_f64(t::kNav1Signal, -1);
    store.set_i32(t::kNav1ToFrom, 0);
    store.set_f64(t::kNav1Deviation, 0);
    store.set_f64(t::kHsiDeviation, 0);
    store.set_f64(t::kNav1GlideslopeReceived, 0);
    store.set_f64(t::kNav1Glideslope, 0);
    store.set_u16(t::kNav2ToFrom, 0);
    store.set_f64(t::kNav2Deviation, 0);
    // -1 is the same "no distance" value that write_variables gives a DME that follows no
    // receiver.
    for (std::uint32_t dme : {t::kNav1Distance, t::kNav1Speed, t::kNav2Distance, t::kNav2Speed}) store.set_f64(dme, -1.0);
    store.set_f64(t::kAdfBearing, kAdfParkedDeg);
}

}  // namespace flight::feed
