// flight_log.cpp - see flight_log.h.
#include "flight_log.h"

#include <cmath>
#include <cstdio>

namespace flight {

const LoggedVariable kLoggedVariables[] = {
    {token::kAirspeed, "61 airspeed (kt)"},
    {token::kVerticalSpeed, "65 vertical speed (1/256 m/s)"},
    {token::kAltitude, "74 altitude (ft)"},
    {token::kAltimeterSetting, "76 altimeter setting (inHg)"},
    {token::kHeading, "84 heading (deg mag)"},
    {token::kTurnRate, "70 turn (546 a standard rate)"},
    {token::kBall, "69 ball (115 full scale)"},
    {token::kTurnFlag, "279 turn flag"},
    {token::kRpm, "390 engine (rpm)"},
    {token::kManifold, "391 manifold (psf)"},
    {token::kFuelFlow, "137 fuel flow (gal/h)"},
    {token::kAirTemperature, "350 air temperature (256 C)"},
    {token::kTemperatureUnit, "335 temperature unit"},
    {token::kVolts, "752 bus (V)"},
    {token::kEngineSeconds, "607 engine time (s)"},
    {token::kClockHours, "3 clock hours"},
    {token::kClockMinutes, "4 clock minutes"},
    {token::kClockSeconds, "5 clock seconds"},
    {token::kHeadingBug, "855 heading bug (deg)"},
    {token::kHeadingBugKnob, "107 heading bug knob (deg)"},
    {token::kNav1Course, "854 NAV1 course (deg)"},
    {token::kNav1CourseKnob, "45 NAV1 course knob (deg)"},
    {token::kNav1Signal, "831 NAV1 signal"},
    {token::kNav1Unpowered, "848 NAV1 unpowered"},
    {token::kNav1ToFrom, "43 NAV1 to/from"},
    {token::kNav1Deviation, "849 NAV1 deviation (1 full scale)"},
    {token::kHsiDeviation, "40 HSI deviation (80.6 full scale)"},
    {token::kNav1GlideslopeReceived, "44 NAV1 glideslope received"},
    {token::kNav1Glideslope, "850 NAV1 glideslope (1 full scale)"},
    {token::kNav1Distance, "31 NAV1 DME (nm)"},
    {token::kNav1Speed, "32 NAV1 DME speed (kt)"},
    {token::kNav2Course, "54 NAV2 course (deg)"},
    {token::kNav2ToFrom, "52 NAV2 to/from"},
    {token::kNav2Deviation, "50 NAV2 deviation (127 full scale)"},
    {token::kNav2Distance, "35 NAV2 DME (nm)"},
    {token::kNav2Speed, "36 NAV2 DME speed (kt)"},
    {token::kAdfBearing, "39 ADF bearing (deg)"},
    {token::kAdfCard, "22 ADF card (deg)"},
};
const std::size_t kLoggedVariableCount = sizeof kLoggedVariables / sizeof kLoggedVariables[0];

namespace {

void quoted(std::FILE* f, const std::string& name) {
    std::fputc('"', f);
    for (char ch : name) {
        if (ch == '"') std::fputc('"', f);
        std::fputc(ch, f);
    }
    std::fputc('"', f);
}

void number(std::FILE* f, double v) {
    if (std::isfinite(v))
        std::fprintf(f, ",%.9g", v);
    else
        std::fputs(",", f);
}

}  // namespace

FlightLog::FlightLog(const std::string& path) : out_(path), file_(out_.stream()) {}

FlightLog::~FlightLog() = default;

void FlightLog::row(const Timeline& t, const host::VariableStore& store) {
    if (file_ == nullptr) return;  // finished: a partial run's page is being written
    const Aircraft& a = t.aircraft();
    auto model = a.model_state();
    if (!header_) {
        header_ = true;
        std::fputs("\"time (s)\"", file_);
        for (const LoggedVariable& v : kLoggedVariables) std::fputc(',', file_), quoted(file_, v.name);
        for (const char* name :
             {"latitude (deg)", "longitude (deg)", "altitude (ft)", "height (ft)", "heading (deg true)",
              "track (deg true)", "ground speed (kt)", "true airspeed (kt)", "static pressure (inHg)",
              "air temperature (C)", "NAV1 radial (deg mag)", "NAV2 radial (deg mag)"})
            std::fputc(',', file_), quoted(file_, name);
        for (const auto& [name, value] : model) std::fputc(',', file_), quoted(file_, "model " + name);
        std::fputc('\n', file_);
    }
    std::fprintf(file_, "%.6f", t.time());
    for (const LoggedVariable& v : kLoggedVariables) number(file_, store.number(v.token));
    Position p = a.position();
    const NavReading& n1 = t.instruments().nav(0);
    const NavReading& n2 = t.instruments().nav(1);
    double nan = std::nan("");
    for (double v : {p.lat, p.lon, p.alt_ft, a.agl_ft(), a.heading_true(), a.track_true(),
                     a.ground_speed_kt(), a.tas_kt(), a.static_pressure_inhg(), a.air_temperature_c(),
                     n1.received && !n1.localizer ? n1.radial_mag : nan,
                     n2.received && !n2.localizer ? n2.radial_mag : nan})
        number(file_, v);
    for (const auto& [name, value] : model) number(file_, value);
    std::fputc('\n', file_);
}

void FlightLog::row(double time, const host::VariableStore& store) {
    if (!header_) {
        header_ = true;
        std::fputs("\"time (s)\"", file_);
        for (const LoggedVariable& v : kLoggedVariables) std::fputc(',', file_), quoted(file_, v.name);
        std::fputc('\n', file_);
    }
    std::fprintf(file_, "%.6f", time);
    for (const LoggedVariable& v : kLoggedVariables) number(file_, store.number(v.token));
    std::fputc('\n', file_);
}

void FlightLog::flush() { std::fflush(file_); }

void FlightLog::finish() {
    file_ = nullptr;
    out_.commit();
    finished_ = true;
}

}  // namespace flight
