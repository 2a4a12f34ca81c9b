// protocol.cpp - see protocol.h.
#include "protocol.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "numbers.h"
#include "scenario.h"

namespace serve {

namespace {

// A verb's word, its Verb, and the exact number of operands it must have.
struct Shape {
    const char* name;
    Verb verb;
    std::size_t operands;
};

// parse_request scans this table for the first word of a message.
constexpr Shape kShapes[] = {
    {"view", Verb::kView, 2},   {"press", Verb::kPress, 2}, {"release", Verb::kRelease, 0}, {"wheel", Verb::kWheel, 3},
    {"close", Verb::kClose, 1}, {"move", Verb::kMove, 3},   {"pin", Verb::kPin, 2},         {"unpin", Verb::kUnpin, 1},
    {"fail", Verb::kFail, 2},   {"play", Verb::kPlay, 0},   {"pause", Verb::kPause, 0},     {"speed", Verb::kSpeed, 1},
    {"seek", Verb::kSeek, 1},   {"ack", Verb::kAck, 1},     {"control", Verb::kControl, 2}, {"autopilot", Verb::kAutopilot, 2},
    {"reset", Verb::kReset, 0}, {"save", Verb::kSave, 0},   {"switch", Verb::kSwitch, 2},
};

// Whole numbers are read through the same reader as every other number and
// must then have no fraction; the bounds keep them far inside int64.
std::optional<std::int64_t> whole(std::string_view text, double low, double high) {
    // Text that parses as a finite 3.0 passes as 3, while 2.5 or anything outside [low, high]
    // gives nothing. Both bounds are inclusive.
    auto v = host::parse_finite(text);
    if (!v || *v != std::floor(*v) || *v < low || *v > high) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

// The same reader and inclusive bounds as whole(), without the check for a fraction.
std::optional<double> real(std::string_view text, double low, double high) {
    auto v = host::parse_finite(text);
    if (!v || *v < low || *v > high) return std::nullopt;
    return *v;
}

// A point on the screen: its left and top edges included, not its right
// and bottom ones, as a box holds a click.
bool on_screen(double x, double y, const Limits& l) { return x >= 0 && y >= 0 && x < l.screen_width && y < l.screen_height; }

}  // namespace

// Length is checked before anything is scanned, and every byte is checked before the message is
// split.
std::variant<Request, Refusal> parse_request(std::string_view message, const Limits& limits) {
    if (message.size() > kMaxMessageBytes) return Refusal{"message longer than " + std::to_string(kMaxMessageBytes) + " bytes"};
    // Tabs, newlines and any byte at 0x7f or above are refused along with control characters.
    for (char c : message)
        if (c < 0x20 || c > 0x7e) return Refusal{"message with a byte that is not printable ASCII"};
    std::vector<std::string_view> words;
    // Splits on spaces. Runs of spaces and leading or trailing spaces make no empty words, so "
    // press  10 20 " reads as press, 10 and 20.
    for (std::size_t i = 0; i < message.size();) {
        if (message[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = message.find(' ', i);
        if (end == std::string_view::npos) end = message.size();
        words.push_back(message.substr(i, end - i));
        i = end;
    }
    // Reached by a message that is empty or all spaces.
    if (words.empty()) return Refusal{"empty message"};
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
        if (words[0] == s.name) shape = &s;
    std::string verb(words[0]);
    if (shape == nullptr) return Refusal{"unknown request '" + verb + "'"};
    // The count must be exact: "release 1" is refused just as "press 1" is.
    if (words.size() != shape->operands + 1)
        return Refusal{verb + " takes " + std::to_string(shape->operands) + " operand" + (shape->operands == 1 ? "" : "s")};

    Request r;
    r.verb = shape->verb;
    // Every refusal below is prefixed with the verb, as in "wheel: the point must lie on the
    // screen".
    auto bad = [&](const std::string& what) { return Refusal{verb + ": " + what}; };
    switch (shape->verb) {
    case Verb::kView: {
        auto width = whole(words[1], kMinViewWidth, kMaxViewWidth);
        auto overlay = whole(words[2], 0, 1);
        if (!width) return bad("the width must be whole pixels from 64 to 8192");
        if (!overlay) return bad("the overlay is 0 or 1");
        r.number = *width;
        r.flag = *overlay == 1;
        break;
    }
    case Verb::kPress:
    case Verb::kWheel: {
        auto x = host::parse_finite(words[1]), y = host::parse_finite(words[2]);
        if (!x || !y || !on_screen(*x, *y, limits)) return bad("the point must lie on the screen");
        r.x = *x;
        r.y = *y;
        if (shape->verb == Verb::kWheel) {
            // Zero notches is refused, since it would turn nothing.
            auto notches = whole(words[3], -kMaxWheelNotches, kMaxWheelNotches);
            if (!notches || *notches == 0) return bad("notches must be a whole number from -20 to 20, not 0");
            r.number = *notches;
        }
        break;
    }
    case Verb::kClose: {
        // Only idents of the panel's pop-ups are accepted.
        auto ident = whole(words[1], 0, 4294967295.0);
        if (!ident || limits.idents.count(static_cast<std::uint32_t>(*ident)) == 0)
            return bad("no pop-up of the panel has that ident");
        r.number = *ident;
        break;
    }
    case Verb::kMove: {
        // Window 0 is the main window and cannot be moved. On a panel with only its main window,
        // no number fits the range, so every move is refused.
        auto window = whole(words[1], 1, static_cast<double>(limits.windows) - 1);
        // A pop-up may be dragged partly off the screen, not lost beyond it.
        auto x = real(words[2], -limits.screen_width, limits.screen_width);
        auto y = real(words[3], -limits.screen_height, limits.screen_height);
        if (!window) return bad("no pop-up window of that number");
        if (!x || !y) return bad("the place must be within a screen's size of the screen");
        r.number = *window;
        r.x = *x;
        r.y = *y;
        break;
    }
    case Verb::kPin:
    case Verb::kUnpin: {
        // Token 0 is refused outright. Any other token must be one the limits list, and its listed
        // form decides how the value is read.
        auto token = whole(words[1], 1, 4294967295.0);
        auto it = token ? limits.tokens.find(static_cast<std::uint32_t>(*token)) : limits.tokens.end();
        if (it == limits.tokens.end()) return bad("not a variable the gauges read");
        r.number = *token;
        if (shape->verb == Verb::kUnpin) break;
        std::optional<double> v;
        switch (it->second) {
        case host::Form::kInt32:
            v = whole(words[2], -2147483648.0, 2147483647.0);
            if (!v) return bad("this variable is a 32-bit integer");
            break;
        case host::Form::kUint16:
            v = whole(words[2], 0, 65535);
            if (!v) return bad("this variable is a 16-bit unsigned integer");
            break;
        case host::Form::kFloat64:
            v = real(words[2], -kMaxPinMagnitude, kMaxPinMagnitude);
            if (!v) return bad("the value must be a number within 1e9 of 0");
            break;
        }
        r.y = *v;
        break;
    }
    case Verb::kFail: {
        auto key = whole(words[1], 1, 4294967295.0);
        auto on = whole(words[2], 0, 1);
        if (!key || limits.failures.count(static_cast<std::uint32_t>(*key)) == 0)
            return bad("no gauge of the panel names that failure key");
        if (!on) return bad("a failure is switched 1 (on) or 0 (off)");
        r.number = *key;
        r.flag = *on == 1;
        break;
    }
    case Verb::kSpeed: {
        // Both ends are included: 0.25 and 8 are accepted.
        auto v = real(words[1], kMinSpeed, kMaxSpeed);
        if (!v) return bad("the speed is a factor from 0.25 to 8");
        r.value = *v;
        break;
    }
    case Verb::kSeek: {
        // Without a flight, flight_end is 0, so only 0 is accepted.
        auto v = real(words[1], 0, limits.flight_end);
        if (!v) return bad("the time must lie within the flight");
        r.value = *v;
        break;
    }
    case Verb::kAck: {
        // The upper bound is 2^53, the largest range in which a double still holds every whole
        // number.
        auto v = whole(words[1], 0, 9007199254740992.0);
        if (!v) return bad("the frame is a whole number");
        r.number = *v;
        break;
    }
    case Verb::kControl: {
        std::size_t i = 0;
        while (i < std::size(flight::kControlNames) && words[1] != flight::kControlNames[i]) ++i;
        if (i == std::size(flight::kControlNames))
            return bad("no control '" + std::string(words[1]) +
                       "' (elevator, aileron, rudder, trim, throttle, flaps, brakes, mixture)");
        bool signed_range = i < flight::kSignedControls;
        auto v = real(words[2], signed_range ? -1 : 0, 1);
        if (!v) return bad(std::string(words[1]) + (signed_range ? " goes from -1 to 1" : " goes from 0 to 1"));
        r.number = static_cast<std::int64_t>(i);
        r.value = *v;
        break;
    }
    case Verb::kAutopilot: {
        std::size_t i = 0;
        while (i < std::size(kAutopilotModes) && words[1] != kAutopilotModes[i]) ++i;
        if (i == std::size(kAutopilotModes))
            return bad("no mode '" + std::string(words[1]) + "' (heading, altitude, approach, off)");
        // The bounds by mode are: heading 0 to 360, altitude -1500 to 30000, approach exactly 0,
        // and off 0 or 1 with no fraction. So "autopilot off 1" gives number 3 and value 1.
        double lo = i == 1 ? -1500 : 0, hi = i == 0 ? 360 : i == 1 ? 30000 : i == 3 ? 1 : 0;
        auto v = real(words[2], lo, hi);
        if (!v || (i == 3 && *v != std::floor(*v)))
            return bad(std::string(words[1]) + " takes " +
                       (i == 0 ? "a heading, 0 to 360" : i == 1 ? "an altitude, -1500 to 30000 ft" : i == 2 ? "0" : "0 (ailerons and rudder) or 1 (elevator)"));
        r.number = static_cast<std::int64_t>(i);
        r.value = *v;
        break;
    }
    case Verb::kSwitch: {
        std::size_t i = 0;
        while (i < std::size(kSwitches) && words[1] != kSwitches[i]) ++i;
        if (i == std::size(kSwitches)) return bad("no switch '" + std::string(words[1]) + "' (master, magnetos)");
        // Master takes 0 or 1, and magnetos take 0 up to kMagnetosStart.
        auto v = whole(words[2], 0, i == 0 ? 1 : flight::kMagnetosStart);
        if (!v)
            return bad(std::string(words[1]) + (i == 0 ? " is 0 (off) or 1 (on)"
                                                       : " is 0 (off), 1 (right), 2 (left), 3 (both) or 4 (start)"));
        r.number = static_cast<std::int64_t>(i);
        r.value = static_cast<double>(*v);
        break;
    }
    // These verbs take no operands, so the count check alone accepts them.
    case Verb::kRelease:
    case Verb::kPlay:
    case Verb::kPause:
    case Verb::kReset:
    case Verb::kSave:
        break;
    }
    return r;
}

}  // namespace serve
