// serve_protocol_test.cpp - the live page's messages as the server reads
// them: every well-formed request of each verb, and malformed, oversized,
// out-of-range and hostile ones, each refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "protocol.h"

namespace {

// Builds the Limits that every case is judged against; the numbers are chosen so that the accepted
// and refused tables can sit right at their edges.
serve::Limits limits() {
    serve::Limits l;
    l.screen_width = 1024;
    // A 1024 by 340 screen: "press 1023.999 339.5" is accepted but "press 1024 1" and "press 1
    // 340" are refused, so points run from 0 up to but not including width and height.
    l.screen_height = 340;
    // With 12 windows, "move 11" is accepted while "move 0" and "move 12" are refused.
    l.windows = 12;
    l.idents = {1001, 1007};
    // Each token carries a form, and a pin's value must fit it: the Int32 token takes -2147483648
    // but not 2147483648 or 1.5, and the Uint16 token takes 65535 but neither -1 nor 65536.
    l.tokens = {{61, host::Form::kFloat64}, {43, host::Form::kInt32}, {52, host::Form::kUint16}};
    l.failures = {20, 21};
    // Seeks may reach this end inclusive: "seek 370" passes and "seek 370.01" does not.
    l.flight_end = 370;
    return l;
}

// The fields a request is expected to parse into. Fields a verb does not use are expected to stay
// zero or false, so a parser that fills a stray field fails the case.
struct Accepted {
    const char* message;
    serve::Verb verb;
    double x, y, value;
    long long number;
    bool flag;
};

TEST(ServeProtocol, ReadsEveryRequest) {
    // Where each verb puts its operands: a pin's token goes to number and its value to y, as in
    // "pin 61 120" giving number 61 and y 120. For control, switch and autopilot, number is the
    // name's index in its list and value the setting, so "control trim 0.02" gives number 3 and
    // value 0.02.
    const Accepted cases[] = {
        {"view 1280 0", serve::Verb::kView, 0, 0, 0, 1280, false},
        {"view 64 1", serve::Verb::kView, 0, 0, 0, 64, true},
        {"press 0 0", serve::Verb::kPress, 0, 0, 0, 0, false},
        {"press 1023.999 339.5", serve::Verb::kPress, 1023.999, 339.5, 0, 0, false},
        {"  press   10  20  ", serve::Verb::kPress, 10, 20, 0, 0, false},
        {"release", serve::Verb::kRelease, 0, 0, 0, 0, false},
        {"wheel 5 5 -20", serve::Verb::kWheel, 5, 5, 0, -20, false},
        {"close 1007", serve::Verb::kClose, 0, 0, 0, 1007, false},
        {"move 11 -1023 339", serve::Verb::kMove, -1023, 339, 0, 11, false},
        {"pin 61 120", serve::Verb::kPin, 0, 120, 0, 61, false},
        {"pin 61 -1e9", serve::Verb::kPin, 0, -1e9, 0, 61, false},
        {"pin 43 -2147483648", serve::Verb::kPin, 0, -2147483648.0, 0, 43, false},
        {"pin 52 65535", serve::Verb::kPin, 0, 65535, 0, 52, false},
        {"unpin 61", serve::Verb::kUnpin, 0, 0, 0, 61, false},
        {"fail 21 1", serve::Verb::kFail, 0, 0, 0, 21, true},
        {"fail 20 0", serve::Verb::kFail, 0, 0, 0, 20, false},
        {"play", serve::Verb::kPlay, 0, 0, 0, 0, false},
        {"pause", serve::Verb::kPause, 0, 0, 0, 0, false},
        {"speed 0.25", serve::Verb::kSpeed, 0, 0, 0.25, 0, false},
        {"speed 8", serve::Verb::kSpeed, 0, 0, 8, 0, false},
        {"seek 370", serve::Verb::kSeek, 0, 0, 370, 0, false},
        {"ack 0", serve::Verb::kAck, 0, 0, 0, 0, false},
        // flown by hand: the controls by their place in the list, the modes by theirs
        {"control elevator -1", serve::Verb::kControl, 0, 0, -1, 0, false},
        {"control trim 0.02", serve::Verb::kControl, 0, 0, 0.02, 3, false},
        {"control brakes 1", serve::Verb::kControl, 0, 0, 1, 6, false},
        {"control mixture 0", serve::Verb::kControl, 0, 0, 0, 7, false},
        {"switch master 1", serve::Verb::kSwitch, 0, 0, 1, 0, false},
        {"switch magnetos 0", serve::Verb::kSwitch, 0, 0, 0, 1, false},
        {"switch magnetos 4", serve::Verb::kSwitch, 0, 0, 4, 1, false},
        {"autopilot heading 360", serve::Verb::kAutopilot, 0, 0, 360, 0, false},
        {"autopilot altitude -1500", serve::Verb::kAutopilot, 0, 0, -1500, 1, false},
        {"autopilot approach 0", serve::Verb::kAutopilot, 0, 0, 0, 2, false},
        {"autopilot off 1", serve::Verb::kAutopilot, 0, 0, 1, 3, false},
        {"reset", serve::Verb::kReset, 0, 0, 0, 0, false},
        {"save", serve::Verb::kSave, 0, 0, 0, 0, false},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = serve::parse_request(c.message, limits());
        // The refusal's reason is printed, so a wrongly refused message shows why.
        ASSERT_TRUE(std::holds_alternative<serve::Request>(r)) << std::get<serve::Refusal>(r).reason;
        const serve::Request& q = std::get<serve::Request>(r);
        EXPECT_EQ(q.verb, c.verb);
        EXPECT_DOUBLE_EQ(q.x, c.x);
        EXPECT_DOUBLE_EQ(q.y, c.y);
        EXPECT_DOUBLE_EQ(q.value, c.value);
        EXPECT_EQ(q.number, c.number);
        EXPECT_EQ(q.flag, c.flag);
    }
}

TEST(ServeProtocol, RefusesMalformedAndHostileMessages) {
    // Eight characters of "press 1 " followed by 300 digits, 308 characters in all.
    const std::string long_message = "press 1 " + std::string(300, '1');
    // Built as a std::string because a C string literal would end at the embedded nul, and the
    // parser would then see a well-formed "press 1 1".
    const std::string nul = std::string("press 1 1") + '\0' + "x";
    const char* cases[] = {
        "", "   ", "PRESS 1 1", "explode", "press", "press 1", "press 1 2 3", "release now",
        // numbers that are not numbers, or not finite, or not whole
        "press nan 1", "press 1 inf", "press 1e 1", "press 1e999 1", "press 1,5 2", "press 1; rm 2",
        "view 1280.5 0", "view 1280 2", "view 63 0", "view 8193 1", "view -1280 0", "ack -1", "ack 1.5",
        // points off the screen: the right and bottom edges are outside
        "press -0.001 1", "press 1024 1", "press 1 340", "wheel 2000 1 1",
        "wheel 1 1 0", "wheel 1 1 21", "wheel 1 1 -21", "wheel 1 1 1.5",
        // windows, tokens and keys the panel does not have
        "close 1002", "close 0", "close 99999999999", "move 0 1 1", "move 12 1 1", "move 1 1025 1", "move 1 1 -341",
        "pin 62 1", "pin 0 1", "pin 61 nan", "pin 61 1e10", "pin 43 1.5", "pin 43 2147483648", "pin 52 -1",
        "pin 52 65536", "unpin 999", "fail 5 1", "fail 21 2", "fail 21",
        "speed 0.2", "speed 9", "speed -1", "seek -0.1", "seek 370.01",
        // controls out of their range or unknown, modes unknown or with a value they do not take
        "control elevator 1.01", "control throttle -0.01", "control flaps 2", "control yoke 0", "control rudder nan",
        "control elevator", "autopilot heading 361", "autopilot altitude 30001", "autopilot approach 1",
        "autopilot off 0.5", "autopilot off 2", "autopilot speed 80", "reset now", "control mixture -0.1",
        "control mixture 1.01", "switch master 2", "switch master -1", "switch master on", "switch magnetos 5",
        "switch magnetos 2.5", "switch magnetos both", "switch ignition 1", "switch master", "switch master 1 1",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        auto r = serve::parse_request(c, limits());
        // Each of these must be refused with a reason that is not empty.
        ASSERT_TRUE(std::holds_alternative<serve::Refusal>(r));
        EXPECT_FALSE(std::get<serve::Refusal>(r).reason.empty());
    }
    // These cases are std::string so that the nul byte, the trailing newline and the 0xff byte
    // reach the parser. Only their sizes are printed on failure, since their bytes would not print
    // readably.
    for (const std::string& c : {long_message, nul, std::string("press 1 1\n"), std::string("pin 61 \xff")}) {
        auto r = serve::parse_request(c, limits());
        EXPECT_TRUE(std::holds_alternative<serve::Refusal>(r)) << c.size();
    }
}

// With the flight's end at zero, only a seek to exactly 0 is accepted.
TEST(ServeProtocol, NoFlightTakesNoSeekBeyondZero) {
    serve::Limits l = limits();
    l.flight_end = 0;
    EXPECT_TRUE(std::holds_alternative<serve::Request>(serve::parse_request("seek 0", l)));
    EXPECT_TRUE(std::holds_alternative<serve::Refusal>(serve::parse_request("seek 0.1", l)));
}

}  // namespace
