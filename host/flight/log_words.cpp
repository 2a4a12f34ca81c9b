// log_words.cpp - see log_words.h.
#include "log_words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "action_words.h"
#include "instruments.h"

namespace flight {

namespace {

// A number as the scenario would write it: no trailing zeros.
std::string number(double v) {
    char buf[32];
    // "%.6g" keeps six significant digits and drops trailing zeros, so 2700.0 prints "2700" and
    // 29.92 prints "29.92". Values of a million or more switch to exponent form: 1234567 prints
    // "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// A heading or course as the dial shows it: three digits, 360 for north.
std::string degrees(double v) {
    // fmod keeps the sign of v, so the second fmod after adding 360 is what brings any input into
    // [0, 360). For example, -90 gives 270 and 725 gives 5. Rounding can still give 0 or 360.
    long d = std::lround(std::fmod(std::fmod(v, 360.0) + 360.0, 360.0));
    // A rounded 0, as from 359.7 rounding up or from exactly 0, is shown as 360, the way the dial
    // names north.
    if (d == 0) d = 360;
    char buf[8];
    // d lies between 1 and 360 here, so the result is always three digits ("005" for 5) and fits
    // the eight-byte buffer.
    std::snprintf(buf, sizeof buf, "%03ld", d % 1000);
    return buf;
}

// A zero or negative duration adds nothing, so an instant change reads just "engine to 2700 rpm".
std::string over(double seconds) { return seconds > 0 ? " over " + number(seconds) + " s" : ""; }

}  // namespace

std::string radio_name(Radio radio) { return radio == Radio::kNav1 ? "NAV1" : radio == Radio::kNav2 ? "NAV2" : "ADF"; }

const char* failure_unit(std::uint32_t key) {
    // Only these five keys name a unit. Any other key gives null, and failure_name then looks for
    // it in its own list.
    return key == failure::kAdf               ? "ADF receiver"
           : key == failure::kDme             ? "DME"
           : key == failure::kNav1            ? "NAV1 receiver"
           : key == failure::kNav2            ? "NAV2 receiver"
           : key == failure::kTurnCoordinator ? "turn coordinator"
                                              : nullptr;
}

const char* failure_name(std::uint32_t key) {
    if (const char* unit = failure_unit(key)) return unit;
    // The keys the gauges' failure lists carry, named after what they do:
    // key 3 freezes the altimeters and the airspeed needle and zeroes the
    // vertical speed, as a blocked static port would; key 20 stops or blanks
    // every electric part of the panel, key 21 the radios' indications and
    // the digital readouts.
    switch (key) {
    case 2: return "tachometer drive";
    case 3: return "pitot-static system";
    case 6: return "airspeed indicator";
    case 7: return "altimeter";
    case 11: return "heading gyro";
    case 19: return "vertical speed indicator";
    case 20: return "electrical system";
    case 21: return "avionics bus";
    default: return nullptr;
    }
}

std::string failure_words(std::uint32_t key, bool failed) {
    const char* name = failure_name(key);
    std::string number = std::to_string(key);
    // A key with no name still says which way it went: key 9 when failed reads "failure 9 on".
    if (name == nullptr) return "failure " + number + (failed ? " on" : " off");
    // For example, key 3 when not failed reads "pitot-static system repaired (failure 3)".
    return std::string(name) + (failed ? " failed" : " repaired") + " (failure " + number + ")";
}

std::string command_words(const Command& c, double altitude_ft, bool on_ground) {
    switch (c.kind) {
    case CommandKind::kMaster:
        return std::string("battery master ") + (c.flag ? "on" : "off");
    case CommandKind::kStarter:
        return std::string("starter ") + (c.flag ? "on" : "off");
    case CommandKind::kRpm:
        return "engine to " + number(c.value) + " rpm" + over(c.over);
    case CommandKind::kManifold:
        return "manifold pressure to " + number(c.value) + " inHg" + over(c.over);
    case CommandKind::kFuelFlow:
        return "fuel flow to " + number(c.value) + " gal/h" + over(c.over);
    case CommandKind::kSpeed:
        return "airspeed to " + number(c.value) + " kt at " + number(c.rate) + " kt/s";
    case CommandKind::kHeading:
        // A negative turn reads left, a positive one right, and zero leaves the direction out:
        // "turn to heading 100".
        return std::string("turn ") + (c.turn < 0 ? "left " : c.turn > 0 ? "right " : "") + "to heading " + degrees(c.value);
    case CommandKind::kTrack:
        return "fly radial " + degrees(c.value) + " of " + c.station + (c.flag ? " inbound" : " outbound") +
               " once it is reached";
    case CommandKind::kLocalizer:
        return "fly the " + c.station + " localizer once it is reached";
    case CommandKind::kAltitude:
        // On the ground, every altitude command reads as a take-off. In the air, a target equal to
        // the current altitude counts as a climb.
        return std::string(on_ground ? "take off and climb" : c.value >= altitude_ft ? "climb" : "descend") + " to " +
               number(c.value) + " ft at " + number(c.rate) + " ft/min";
    case CommandKind::kGlideslope:
        return "follow the " + c.station + " glideslope down to land";
    case CommandKind::kAltimeter:
        return "altimeter set to " + number(c.value) + " inHg";
    case CommandKind::kCourse1:
        return "NAV1 course set to " + degrees(c.value);
    case CommandKind::kCourse2:
        return "NAV2 course set to " + degrees(c.value);
    case CommandKind::kBug:
        return "heading bug set to " + degrees(c.value);
    case CommandKind::kAdfCard:
        return "ADF card set to " + degrees(c.value);
    case CommandKind::kSet:
        return "variable " + std::to_string(c.token) + " written: " + number(c.value);
    case CommandKind::kEvent:
        return host::event_words(c.token) +
               (c.count > 1 ? ", " + std::to_string(c.count) + " times" + over(c.over) : std::string());
    case CommandKind::kFail:
    case CommandKind::kRepair:
        return failure_words(c.token, c.kind == CommandKind::kFail);
    case CommandKind::kControl:
        return c.control + " to " + number(c.value);
    case CommandKind::kMagnetos: {
        // The value is cut to an int and compared with kMagnetosStart before any clamping. Every
        // other value is clamped into 0..kMagnetosBoth so that it always indexes
        // kMagnetoPositions.
        int at = static_cast<int>(c.value);
        return at == kMagnetosStart ? std::string("magnetos to start: the starter turns")
                                    : std::string("magnetos ") + kMagnetoPositions[std::clamp(at, 0, kMagnetosBoth)];
    }
    case CommandKind::kHand:
        // Only the "lateral" control names ailerons and rudder. Any other control string is worded
        // as the elevator.
        return std::string("autopilot off, ") + (c.control == "lateral" ? "ailerons and rudder" : "elevator") +
               " flown by hand";
    case CommandKind::kEnd:
        return "end of the flight";
    default:
        // Kinds with no case here get an empty string. The header says tuning, clicks and knob
        // events are worded where they run.
        return {};
    }
}

}  // namespace flight
