// flightgear_packet.h - one packet of FlightGear's generic protocol as
// panelhost's protocol file (flightgear/Protocol/panelhost.xml) has
// FlightGear write it, read into numbers, and the numbers written into the
// host's variables in the units docs/host.md gives.
//
// A packet is one line of text: the mark "PH1", then kFeedFieldCount
// numbers, separated by commas. Reading is a pure function of the bytes:
// anything else is refused with the reason, and nothing of a refused
// packet is used. Numbers that are read but lie outside what the gauges
// can show are clamped here, field by field, before they reach a variable;
// "nan" and "inf", which FlightGear prints for a property gone bad, are
// clamped too (to the field's value without a signal), never passed on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "variables.h"

namespace flight::feed {

// The fields in the order the protocol file sends them.
enum Field : std::size_t {
    kTime,  // FlightGear's simulated seconds since it started
    kAirspeedKt,
    kAltitudeFt,
    kSettingInhg,
    kVerticalFpm,
    kHeadingDeg,
    kHeadingBugDeg,
    kTurnRate,  // standard rates: 1 is 3 degrees a second, right positive
    kTurnSpin,  // the turn gyro's speed, 1 at full speed
    kSlipSkid,  // FlightGear's ball: sideways over vertical force, times 10
    kRpm,
    kManifoldInhg,
    kFuelFlowGph,
    kAirTemperatureC,
    kVolts,
    kClockSeconds,  // the clock's time of day, universal time and its setting's offset
    kLocalOffset,   // seconds from universal to local time
    kClockOffset,   // the clock's offset from universal time, set by its buttons
    kNav1Course,
    kNav1Deflection,  // -1..1, positive with the course to the right
    kNav1To,
    kNav1From,
    kNav1InRange,
    kNav1Localizer,
    kNav1HasGlideslope,
    kNav1GlideslopeInRange,
    kNav1Glideslope,  // -1..1, positive with the path above
    kNav1Operable,
    kNav1Mhz,
    kNav2Course,
    kNav2Deflection,
    kNav2To,
    kNav2From,
    kNav2InRange,
    kNav2Operable,
    kNav2Mhz,
    kDmeNm,
    kDmeKt,
    kDmeInRange,
    kDmeOperable,
    kDmeMhz,
    kAdfBearing,  // relative, degrees clockwise from the nose
    kAdfInRange,
    kAdfOperable,
    kAdfCard,
    kAirspeedServiceable,
    kAltimeterServiceable,
    kVsiServiceable,
    kHeadingServiceable,
    kTurnServiceable,
    kNav1Serviceable,
    kNav2Serviceable,
    kDmeServiceable,
    kAdfServiceable,
    kFeedFieldCount
};

struct FieldInfo {
    const char* property;  // FlightGear's property, as the protocol file names it
    double low, high;      // what the gauges can show; a number beyond is clamped
    double none;           // the value of a "nan"
    bool degrees;          // wrapped round the compass (0 to 360) rather than clamped
};
// One row per field, in the protocol file's order.
extern const std::array<FieldInfo, kFeedFieldCount> kFields;

// The mark a packet starts with; a protocol file of another version sends another.
inline constexpr std::string_view kPacketMark = "PH1";
// The longest packet read: a line of the protocol file's numbers is under 800 bytes.
inline constexpr std::size_t kMaxPacketBytes = 4096;

struct Packet {
    std::array<double, kFeedFieldCount> v{};  // clamped, every one finite
    double operator[](Field f) const { return v[f]; }
};

struct PacketResult {
    std::optional<Packet> packet;
    std::string problem;  // set exactly when packet is not
};

// Reads one datagram: a trailing newline (or CR LF) is allowed.
PacketResult read_packet(std::string_view bytes);

// Which NAV receiver the DME follows: the one whose frequency it is tuned
// to (FlightGear's DME takes its frequency from a receiver or its own
// knob); -1 when neither.
int dme_receiver(const Packet& p);

// The failure keys whose unit FlightGear reports out of service in this
// packet (its "serviceable" properties), and whether each is.
struct FedFailure {
    std::uint32_t key;
    bool failed;
};
std::array<FedFailure, 9> fed_failures(const Packet& p);

// Writes every variable the gauges read from the packet. `clock_offset`,
// when given, stands for the packet's clock offset (one the page set that
// FlightGear has not taken yet).
void write_variables(const Packet& p, host::VariableStore& store, std::optional<double> clock_offset = {});
// The clock's time of day in the variables, in seconds.
double clock_day_seconds(const host::VariableStore& store);

// A feed that has gone silent: the receivers lose their signal and the
// turn coordinator's gyro its power, so that every flag shows; the other
// needles keep what they showed last.
void write_dead_feed(host::VariableStore& store);

// The turn coordinator's OFF flag shows while its gyro turns slower than
// this share of its full speed (it runs down without power).
inline constexpr double kTurnGyroFlagSpin = 0.8;

}  // namespace flight::feed
