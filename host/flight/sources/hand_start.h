// hand_start.h - where a flight flown by hand starts (serve --fly --from):
// a runway's end of the installed airport data, lined up, or the final
// approach of an ILS a number of miles out; written as the scenario the
// flight begins from (docs/scenario.md, "Flown by hand"), with the radio
// stations of the place and the receivers tuned to them.
#pragma once

#include <string>

namespace flight {

// An ILS start's airspeed and the glideslope's angle when the data has none.
inline constexpr double kApproachKt = 70.0;
// An ILS start is trimmed to fly the c172p hands off down a 3-degree path
// at kApproachKt with flaps 10 (found by flying the model at its weight):
// its angle of attack there, the pitch trim, the throttle, and the right
// rudder that holds the wings level against the propeller's pull to the
// left.
inline constexpr double kApproachAlphaDeg = 3.0, kApproachTrim = -0.045, kApproachThrottle = 0.6,
                        kApproachRudder = 0.095;
// Stations taken into the scenario: VORs and NDBs this near the start.
inline constexpr double kHandVorNm = 40.0, kHandNdbNm = 25.0;

// "AIRPORT:RUNWAY" (KMRY:28L) or "ILS:NM" (IMRY:8, 1 to 30 nm); `cold`: the
// engine stopped and the master off. Throws host::UsageError naming what
// the data lacks.
std::string hand_start_scenario(const std::string& aircraft, const std::string& from, bool cold);

}  // namespace flight
