// protocol.h - the messages the live page sends to `panelhost serve`, and
// the one function that reads them. A message is one line of printable
// ASCII: a verb and its numbers separated by spaces. Everything a message
// names is checked here against the panel's own limits, so the session
// only ever sees a request it can carry out.
//
//   view WIDTH OVERLAY     the page's canvas in device pixels (64-8192), overlay 0 or 1
//   press X Y              left button down at screen units
//   release                left button up
//   wheel X Y NOTCHES      wheel turned over a point, -20..20 notches, up positive
//   close IDENT            close an open pop-up
//   move WINDOW X Y        a pop-up (by window number) dragged to X, Y
//   pin TOKEN VALUE        hold a variable at a value
//   unpin TOKEN
//   fail KEY 0|1           a failure on or off
//   play | pause
//   speed FACTOR           0.25 to 8
//   seek SECONDS           0 to the flight's end
//   ack FRAME              the page has drawn frame FRAME
//   control NAME VALUE     flown by hand: a control (elevator, aileron, rudder, trim -1..1;
//                          throttle, flaps, brakes, mixture 0..1)
//   switch NAME VALUE      flown by hand: master 0|1, magnetos 0..4 (off, right, left, both,
//                          start: both with the starter turning)
//   autopilot MODE VALUE   flown by hand: heading DEG, altitude FT, approach 0 (the ILS tuned
//                          on NAV1), off 0 (ailerons and rudder) or off 1 (elevator)
//   reset                  flown by hand: the flight starts again
//   save                   flown by hand: writes the flight so far (--record)
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "variables.h"

namespace serve {

// Longer messages are refused unread.
inline constexpr std::size_t kMaxMessageBytes = 256;
inline constexpr int kMinViewWidth = 64, kMaxViewWidth = 8192;
inline constexpr int kMaxWheelNotches = 20;
inline constexpr double kMinSpeed = 0.25, kMaxSpeed = 8.0;
// A pinned measured value beyond this is no instrument's.
inline constexpr double kMaxPinMagnitude = 1e9;

// What a message may name on this panel.
struct Limits {
    double screen_width = 0, screen_height = 0;  // screen units
    std::size_t windows = 0;  // windows of the panel, the main one included
    std::set<std::uint32_t> idents;  // pop-up idents
    std::map<std::uint32_t, host::Form> tokens;  // the variables listed, in their form
    std::set<std::uint32_t> failures;  // failure keys the gauges name
    double flight_end = 0;  // seconds; 0 without a flight
};

enum class Verb {
    kView, kPress, kRelease, kWheel, kClose, kMove, kPin, kUnpin, kFail, kPlay, kPause, kSpeed, kSeek, kAck,
    kControl, kAutopilot, kReset, kSave, kSwitch
};
// The autopilot's modes, as `autopilot MODE` names them (Request::number).
inline constexpr const char* kAutopilotModes[] = {"heading", "altitude", "approach", "off"};
// The switches, as `switch NAME` names them (Request::number).
inline constexpr const char* kSwitches[] = {"master", "magnetos"};

struct Request {
    Verb verb = Verb::kAck;
    double x = 0, y = 0;  // press, wheel, move: screen units; pin: y is the value
    double value = 0;  // speed, seek, control, autopilot, switch
    std::int64_t number = 0;  // view width, notches, ident, window, token, key, frame, control, mode, switch
    bool flag = false;  // view overlay, fail on
};

// The reason a message was refused, for the error reply.
struct Refusal {
    std::string reason;
};

std::variant<Request, Refusal> parse_request(std::string_view message, const Limits& limits);

}  // namespace serve
