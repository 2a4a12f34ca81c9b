// The FlightGear feed without the network: packets read, written into the
// variables, and a feed that stops, stutters, lies, and takes the page's
// knobs back to FlightGear.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "flightgear_feed.h"
#include "instruments.h"
#include "steps.h"

namespace {

using namespace flight::feed;
namespace token = flight::token;

// A packet of a c172p in cruise, NAV1 on a VOR with its DME, NAV2 off.
struct Sent {
    // One value per feed field, indexed by the Field constants; kFeedFieldCount fixes the length,
    // so text() always writes every field of a packet.
    std::array<double, kFeedFieldCount> v{};
    Sent() {
        // Every field from kAirspeedServiceable to the end starts at 1 and every field before it
        // at 0 from the value-initialised array; the assignments below then overwrite single
        // fields, so a field named nowhere here keeps 0 or 1 by its position alone.
        for (std::size_t i = kAirspeedServiceable; i < kFeedFieldCount; ++i) v[i] = 1;
        v[kTime] = 100;
        v[kAirspeedKt] = 104.5;
        v[kAltitudeFt] = 3020;
        v[kSettingInhg] = 29.92;
        v[kVerticalFpm] = -250;
        v[kHeadingDeg] = 281.5;
        v[kHeadingBugDeg] = 290;
        v[kTurnRate] = -0.5;
        v[kTurnSpin] = 1;
        v[kSlipSkid] = 0.5;
        v[kRpm] = 2350;
        v[kManifoldInhg] = 23;
        v[kFuelFlowGph] = 8.5;
        v[kAirTemperatureC] = 9.5;
        v[kVolts] = 28;
        // 11*3600 + 5*60 + 30.6 = 39930.6 s; with kLocalOffset at -28800 the local time is 11130.6
        // s, which the gauges show as 03:05:30.
        v[kClockSeconds] = 11 * 3600 + 5 * 60 + 30.6;  // 11:05:30 universal time
        v[kLocalOffset] = -8 * 3600;
        v[kNav1Course] = 280;
        v[kNav1Deflection] = 0.25;
        v[kNav1To] = 1;
        v[kNav1InRange] = 1;
        v[kNav1Operable] = 1;
        v[kNav1Mhz] = 115.8;
        v[kNav2Course] = 90;
        v[kNav2Operable] = 1;
        v[kNav2Mhz] = 116.8;
        v[kDmeNm] = 12.34;
        v[kDmeKt] = 101;
        v[kDmeInRange] = 1;
        v[kDmeOperable] = 1;
        v[kDmeMhz] = 115.8;
        v[kAdfBearing] = 45;
        v[kAdfInRange] = 1;
        v[kAdfOperable] = 1;
        v[kAdfCard] = 10;
    }
    // Returns the packet itself, so a case can chain set() calls on a temporary Sent.
    Sent& set(Field f, double x) {
        v[f] = x;
        return *this;
    }
    // Builds one datagram: the PH1 mark, each field after a comma, then a newline; ten significant
    // digits keep values such as 39930.6 and 115.8 as set.
    std::string text() const {
        std::ostringstream out;
        out.precision(10);
        out << "PH1";
        for (double x : v) out << ',' << x;
        out << '\n';
        return out.str();
    }
};

TEST(FlightGearPacket, ProtocolFilesListTheFieldsInOrder) {
    // What FlightGear sends is what the reader reads, field for field.
    auto nodes = [](const std::string& file) {
        // A missing file leaves s empty, so the node list comes back empty and the separator check
        // below fails, naming the file.
        std::ifstream in(std::string(SOURCE_DIR) + "/flightgear/Protocol/" + file);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        std::vector<std::string> out;
        // Captures the text between each <node> and </node> in file order; that order must match
        // kFields index for index.
        std::regex node("<node>([^<]+)</node>");
        for (auto it = std::sregex_iterator(s.begin(), s.end(), node); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        EXPECT_NE(s.find("<var_separator>,</var_separator>"), std::string::npos) << file;
        // FlightGear refuses the whole file for a "--" within a comment.
        auto count = [&](const std::string& what) {
            std::size_t n = 0;
            for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
            return n;
        };
        // Each "<!--" and each "-->" holds one "--", so equality means no "--" stands anywhere
        // else; "<!-- a -- b -->" counts three against two marks and fails.
        EXPECT_EQ(count("--"), count("<!--") + count("-->")) << file;
        return std::make_pair(s, out);
    };
    auto [out_text, out_nodes] = nodes("panelhost.xml");
    ASSERT_EQ(out_nodes.size(), kFields.size());
    for (std::size_t i = 0; i < kFields.size(); ++i) EXPECT_EQ(out_nodes[i], kFields[i].property) << "field " << i;
    // The PH1 format mark must come before the first node, since read_packet refuses a packet that
    // does not start with PH1.
    EXPECT_LT(out_text.find("<format>PH1</format>"), out_text.find("<node>")) << "the mark comes first";
    auto [in_text, in_nodes] = nodes("panelhost-input.xml");
    // The input protocol must list exactly these six settings in this order, the same order
    // turned() writes them in its comma-separated line.
    std::vector<std::string> settings = {kFields[kNav1Course].property,    kFields[kNav2Course].property,
                                         kFields[kHeadingBugDeg].property, kFields[kSettingInhg].property,
                                         kFields[kAdfCard].property,       kFields[kClockOffset].property};
    EXPECT_EQ(in_nodes, settings);
}

TEST(FlightGearPacket, ReadsOrRefusesWithTheReason) {
    std::string good = Sent().text();
    ASSERT_TRUE(read_packet(good).packet) << read_packet(good).problem;
    // A CRLF ending is read as well as a bare newline.
    std::string crlf = good.substr(0, good.size() - 1) + "\r\n";
    EXPECT_TRUE(read_packet(crlf).packet);
    // Each case pairs bytes with a phrase the problem must contain. Fields count from 1 after the
    // mark: in "PH1,1,2,,3" the empty one is field 3, and field 2 is the airspeed. A ';' in place
    // of a comma joins two fields into one that is not a number; two packets back to back put a
    // newline inside a field; "PH1," plus kMaxPacketBytes ones is four bytes over the limit.
    struct Case {
        std::string bytes, problem;
    } cases[] = {
        {"", "does not start with PH1"},
        {"PH2" + good.substr(3), "does not start with PH1"},
        {good.substr(0, good.rfind(',')), "not the " + std::to_string(kFeedFieldCount)},
        {good.substr(0, good.size() - 1) + ",1", "more than the"},
        {"PH1,1,2,,3", "field 3 ("},
        {"PH1,1,x", "field 2 (/instrumentation/airspeed-indicator/indicated-speed-kt) is not a number"},
        {std::string(good).replace(good.find(',', 5), 1, ";"), "is not a number"},
        {good + good, "is not a number"},  // two lines in one datagram
        {"PH1," + std::string(kMaxPacketBytes, '1'), "above the 4096 a packet may have"},
    };
    for (const Case& c : cases) {
        PacketResult r = read_packet(c.bytes);
        // Only the first 60 bytes go into the failure message, since the oversized case is over
        // 4000 bytes long.
        EXPECT_FALSE(r.packet) << c.bytes.substr(0, 60);
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    }
}

TEST(FlightGearPacket, ValuesBeyondTheDialsAreClampedAndNanIsNoSignal) {
    Sent s;
    // Out-of-range values are expected to be held at the dial's end: RPM 1e300 at 5000, airspeed
    // -5 at 0, deflection 40 at 1; heading -30 instead wraps to 330 and ADF card 725 wraps to 5
    // (725 - 2*360).
    s.set(kRpm, 1e300).set(kAirspeedKt, -5).set(kNav1Deflection, 40).set(kHeadingDeg, -30).set(kAdfCard, 725);
    // An infinite vertical speed is held at 10000 like any large value; NaN is replaced per field
    // instead: course 0, DME distance -1, altimeter setting 29.92.
    s.set(kVerticalFpm, INFINITY).set(kNav1Course, NAN).set(kDmeNm, NAN).set(kSettingInhg, NAN);
    std::string text = s.text();
    PacketResult r = read_packet(text);
    ASSERT_TRUE(r.packet) << r.problem;
    const Packet& p = *r.packet;
    EXPECT_EQ(p[kRpm], 5000);
    EXPECT_EQ(p[kAirspeedKt], 0);
    EXPECT_EQ(p[kNav1Deflection], 1);
    EXPECT_EQ(p[kHeadingDeg], 330);
    EXPECT_EQ(p[kAdfCard], 5);
    EXPECT_EQ(p[kVerticalFpm], 10000);
    EXPECT_EQ(p[kNav1Course], 0);
    EXPECT_EQ(p[kDmeNm], -1);
    EXPECT_EQ(p[kSettingInhg], 29.92);
    // No field of an accepted packet may stay NaN or infinite, whatever was sent.
    for (double v : p.v) EXPECT_TRUE(std::isfinite(v));
}

TEST(FlightGearPacket, WritesEveryVariableInTheGaugesUnits) {
    host::Host h;
    host::VariableStore& store = h.variables();
    // An unchanged Sent() reads, as the previous case asserts, so the packet is present here.
    write_variables(*read_packet(Sent().text()).packet, store);
    EXPECT_DOUBLE_EQ(store.number(token::kAirspeed), 104.5);
    EXPECT_DOUBLE_EQ(store.number(token::kAltitude), 3020);
    EXPECT_DOUBLE_EQ(store.number(token::kAltimeterSetting), 29.92);
    // Feet per minute are stored in the gauge's unit: -250 * 0.3048 / 60 * 256 = -325.12.
    EXPECT_NEAR(store.number(token::kVerticalSpeed), -250 * 0.3048 / 60 * 256, 1e-9);
    EXPECT_DOUBLE_EQ(store.number(token::kHeading), 281.5);
    EXPECT_DOUBLE_EQ(store.number(token::kHeadingBug), 290);
    // The knob variable carries the same value as the bug it sets, so both read 290.
    EXPECT_DOUBLE_EQ(store.number(token::kHeadingBugKnob), 290);
    // -0.5 * 546 = -273; with kTurnSpin at 1 and the turn coordinator serviceable the flag stays
    // 0.
    EXPECT_DOUBLE_EQ(store.number(token::kTurnRate), -0.5 * 546);
    EXPECT_EQ(store.number(token::kTurnFlag), 0);
    // Sideways force right (0.05 of the vertical): the ball lies left, a
    // fifth of its way.
    EXPECT_NEAR(store.number(token::kBall), -0.2 * 115, 1e-9);
    EXPECT_DOUBLE_EQ(store.number(token::kRpm), 2350);
    // 23 inHg is stored as about 23 / 0.014139, roughly 1626.7.
    EXPECT_NEAR(store.number(token::kManifold) * 0.014139, 23, 0.01);
    EXPECT_DOUBLE_EQ(store.number(token::kFuelFlow), 8.5);
    // 9.5 °C is stored divided by 256, 0.037109375.
    EXPECT_DOUBLE_EQ(store.number(token::kAirTemperature) * 256, 9.5);
    EXPECT_DOUBLE_EQ(store.number(token::kVolts), 28);
    // 11:05:30 universal is 03:05:30 local.
    EXPECT_EQ(store.number(token::kClockHours), 3);
    EXPECT_EQ(store.number(token::kClockMinutes), 5);
    EXPECT_EQ(store.number(token::kClockSeconds), 30);
    EXPECT_DOUBLE_EQ(store.number(token::kNav1Course), 280);
    EXPECT_DOUBLE_EQ(store.number(token::kNav1CourseKnob), 280);
    // The two to/from variables keep different forms, INT32 for NAV1 and UINT16 for NAV2, each
    // checked so a change of form shows.
    EXPECT_EQ(store.get(token::kNav1ToFrom).form, host::Form::kInt32);
    EXPECT_EQ(store.number(token::kNav1ToFrom), 1);
    EXPECT_EQ(store.number(token::kNav1Signal), 1);
    EXPECT_EQ(store.number(token::kNav1Unpowered), 0);
    // With NAV1 in range its deviation takes the deflection unscaled, while the HSI gets -0.25 *
    // 51 / 0.632813, about -20.15, with the sign reversed.
    EXPECT_DOUBLE_EQ(store.number(token::kNav1Deviation), 0.25);
    EXPECT_NEAR(store.number(token::kHsiDeviation), -0.25 * 51 / 0.632813, 1e-9);
    // Sent never sets kNav1Localizer or the glideslope fields, so no glideslope is received.
    EXPECT_EQ(store.number(token::kNav1GlideslopeReceived), 0);
    EXPECT_EQ(store.get(token::kNav2ToFrom).form, host::Form::kUint16);
    EXPECT_EQ(store.number(token::kNav2ToFrom), 0);  // NAV2 hears nothing
    EXPECT_DOUBLE_EQ(store.number(token::kNav2Course), 90);
    // The DME is tuned with NAV1: its channel shows it, NAV2's shows none.
    EXPECT_DOUBLE_EQ(store.number(token::kNav1Distance), 12.34);
    EXPECT_DOUBLE_EQ(store.number(token::kNav1Speed), 101);
    EXPECT_EQ(store.number(token::kNav2Distance), -1);
    EXPECT_EQ(store.number(token::kNav2Speed), -1);
    EXPECT_DOUBLE_EQ(store.number(token::kAdfBearing), 45);
    EXPECT_DOUBLE_EQ(store.number(token::kAdfCard), 10);
}

TEST(FlightGearPacket, FlagsFollowSignalPowerAndTheGlideslope) {
    // Each case gets its own Host, so no variable carries over from one case to the next.
    struct Case {
        const char* what;
        Sent sent;
        std::uint32_t token;
        double want;
    } cases[] = {
        {"FROM", Sent().set(kNav1To, 0).set(kNav1From, 1), token::kNav1ToFrom, 2},
        {"no signal: neither", Sent().set(kNav1InRange, 0), token::kNav1ToFrom, 0},
        {"no signal: flag", Sent().set(kNav1InRange, 0), token::kNav1Signal, -1},
        {"no signal: bar centred", Sent().set(kNav1InRange, 0), token::kNav1Deviation, 0},
        {"no power", Sent().set(kNav1Operable, 0), token::kNav1Unpowered, 1},
        {"NAV2 FROM", Sent().set(kNav2InRange, 1).set(kNav2From, 1), token::kNav2ToFrom, 2},
        {"NAV2 deviation", Sent().set(kNav2InRange, 1).set(kNav2Deflection, -0.5), token::kNav2Deviation, -63.5},
        {"gyro running down", Sent().set(kTurnSpin, 0.5), token::kTurnFlag, 1},
        {"turn coordinator broken", Sent().set(kTurnServiceable, 0), token::kTurnFlag, 1},
        {"DME on NAV2", Sent().set(kDmeMhz, 116.8), token::kNav2Distance, 12.34},
        {"DME on NAV2: NAV1's none", Sent().set(kDmeMhz, 116.8), token::kNav1Distance, -1},
        {"DME on its own frequency", Sent().set(kDmeMhz, 113.1), token::kNav1Distance, -1},
        {"DME out of range", Sent().set(kDmeInRange, 0), token::kNav1Speed, -1},
        {"ADF without signal parks", Sent().set(kAdfInRange, 0), token::kAdfBearing, 90},
        {"ADF without power parks", Sent().set(kAdfOperable, 0), token::kAdfBearing, 90},
        // FlightGear's needle up (the path above the aircraft) is the
        // variable's negative.
        {"below the glideslope",
         Sent().set(kNav1Localizer, 1).set(kNav1HasGlideslope, 1).set(kNav1GlideslopeInRange, 1).set(kNav1Glideslope, 0.6),
         token::kNav1Glideslope, -0.6},
        {"glideslope received",
         Sent().set(kNav1Localizer, 1).set(kNav1HasGlideslope, 1).set(kNav1GlideslopeInRange, 1),
         token::kNav1GlideslopeReceived, 1},
        {"glideslope out of range",
         Sent().set(kNav1Localizer, 1).set(kNav1HasGlideslope, 1).set(kNav1Glideslope, 0.6), token::kNav1Glideslope, 0},
        {"clock past midnight local", Sent().set(kClockSeconds, 2 * 3600).set(kLocalOffset, -3 * 3600),
         token::kClockHours, 23},
    };
    // Cases worth tracing: NAV2 deflection -0.5 becomes -63.5; moving kDmeMhz to 116.8 matches
    // kNav2Mhz, so the DME follows NAV2, while 113.1 matches neither receiver and NAV1 shows -1;
    // the ADF needle parks at 90 without signal or power; local time 7200 - 10800 = -3600 s wraps
    // to 23 hours.
    for (const Case& c : cases) {
        host::Host h;
        // Every case packet reads, so the dereference holds; only the one variable named by the
        // case is compared.
        write_variables(*read_packet(c.sent.text()).packet, h.variables());
        EXPECT_DOUBLE_EQ(h.variables().number(c.token), c.want) << c.what;
    }
}

TEST(FlightGearFeed, DiesAfterASecondOfSilenceAndLivesAgain) {
    host::Host h;
    FeedState feed;
    host::VariableStore& store = h.variables();
    // Before any packet the feed is waiting, neither live nor dead.
    EXPECT_EQ(feed.health().state, FeedHealth::kWaiting);
    ASSERT_TRUE(feed.receive(Sent().text(), 10.0, h));
    // receive() takes the packet, but only check() moves the health state, here from waiting to
    // live at the same instant.
    feed.check(10.0, h);
    EXPECT_EQ(feed.health().state, FeedHealth::kLive);
    // Exactly kDeadFeedSeconds after the last packet still counts as live; the feed dies only once
    // the silence is longer.
    feed.check(10.0 + kDeadFeedSeconds, h);
    EXPECT_EQ(feed.health().state, FeedHealth::kLive) << "a second is not yet silence";
    feed.check(10.0 + kDeadFeedSeconds + 0.05, h);
    EXPECT_EQ(feed.health().state, FeedHealth::kDead);
    // The health words give the silence at one decimal, so 1.05 s shows as 1.1.
    EXPECT_EQ(feed.health().words(), "dead: no packet for 1.1 s");
    // Every flag of a silent feed shows; the rest holds.
    EXPECT_EQ(store.number(token::kTurnFlag), 1);
    EXPECT_EQ(store.number(token::kNav1Signal), -1);
    EXPECT_EQ(store.number(token::kNav1Unpowered), 1);
    EXPECT_EQ(store.number(token::kNav1ToFrom), 0);
    EXPECT_EQ(store.number(token::kNav2ToFrom), 0);
    EXPECT_EQ(store.number(token::kNav1Distance), -1);
    EXPECT_EQ(store.number(token::kAdfBearing), 90);
    EXPECT_DOUBLE_EQ(store.number(token::kAirspeed), 104.5);
    // Packet time 100.5 is later than the last accepted 100, so it is taken, and the next check()
    // brings the feed back to live.
    EXPECT_TRUE(feed.receive(Sent().set(kTime, 100.5).text(), 13.0, h));
    feed.check(13.0, h);
    EXPECT_EQ(feed.health().state, FeedHealth::kLive);
    EXPECT_EQ(store.number(token::kNav1Signal), 1);
    // take_notes() hands over the notes gathered so far; three are expected and the first is not
    // checked here. The dead note gives 1.0 s, while the health words gave 1.1.
    auto notes = feed.take_notes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1], "FlightGear feed dead: no packet for 1.0 s");
    EXPECT_EQ(notes[2], "FlightGear feed live again");
}

TEST(FlightGearFeed, LateRepeatedAndMalformedPacketsAreNotTaken) {
    host::Host h;
    FeedState feed;
    host::VariableStore& store = h.variables();
    double now = 0;
    // Each send moves the wall clock on by 0.03 s, so silence never builds up between sends; only
    // the packet time t decides order.
    auto send = [&](double t, double airspeed) {
        now += 0.03;
        return feed.receive(Sent().set(kTime, t).set(kAirspeedKt, airspeed).text(), now, h);
    };
    EXPECT_TRUE(send(100.0, 100));
    EXPECT_TRUE(send(100.1, 101));
    // A time earlier than the last accepted 100.1 is dropped, and so is a time equal to it;
    // neither changes the airspeed.
    EXPECT_FALSE(send(100.05, 99)) << "late";
    EXPECT_FALSE(send(100.1, 98)) << "repeated";
    EXPECT_DOUBLE_EQ(store.number(token::kAirspeed), 101);
    EXPECT_TRUE(send(100.2, 102));
    EXPECT_FALSE(feed.receive("PH1,100.3,garbage", now, h));
    EXPECT_FALSE(feed.receive(std::string(5000, 'x'), now, h));
    EXPECT_DOUBLE_EQ(store.number(token::kAirspeed), 102);
    // Taken: 100.0, 100.1, 100.2; dropped: the late and the repeated one; malformed: the text
    // packet and the 5000-byte one, whose problem is the latest kept.
    EXPECT_EQ(feed.health().packets, 3u);
    EXPECT_EQ(feed.health().dropped, 2u);
    EXPECT_EQ(feed.health().malformed, 2u);
    EXPECT_NE(feed.health().last_problem.find("above the 4096"), std::string::npos);
    // Late and repeated packets still say that FlightGear is there.
    for (int i = 0; i < 50; ++i) send(100.0, 1);
    // Fifty sends of 0.03 s move the clock 1.5 s past the last accepted packet, beyond
    // kDeadFeedSeconds; all are dropped as late, yet the feed stays live, so a dropped packet
    // still counts as heard.
    feed.check(now, h);
    EXPECT_EQ(feed.health().state, FeedHealth::kLive);
    // FlightGear started anew: its clock starts again from 0.
    EXPECT_TRUE(send(0.5, 60));
    // A time far below the last one is taken as a restart rather than dropped as late, so its
    // airspeed 60 is written.
    EXPECT_DOUBLE_EQ(store.number(token::kAirspeed), 60);
    EXPECT_TRUE(send(0.6, 61));
    // The expected 0.3 is 0.1 + 0.1 from 100.0 to 100.2, nothing for the restart, and 0.1 from 0.5
    // to 0.6.
    EXPECT_NEAR(feed.time(), 0.3, 1e-9) << "the page's time goes on";
}

TEST(FlightGearFeed, FlightGearsFailuresSwitchTheirKeys) {
    host::Host h;
    FeedState feed;
    // A packet with every serviceable field at 1 switches no failure on.
    feed.receive(Sent().set(kTime, 1).text(), 0, h);
    EXPECT_FALSE(h.failure_active(flight::failure::kNav1));
    feed.receive(Sent().set(kTime, 2).set(kNav1Serviceable, 0).set(kAirspeedServiceable, 0).text(), 0.1, h);
    EXPECT_TRUE(h.failure_active(flight::failure::kNav1));
    // Key 6 is expected to follow kAirspeedServiceable, cleared in the same packet.
    EXPECT_TRUE(h.failure_active(6));
    // Repaired in the page, it stays repaired while FlightGear's state
    // stands; FlightGear's repair then clears it.
    h.set_failure(6, false);
    feed.receive(Sent().set(kTime, 3).set(kNav1Serviceable, 0).set(kAirspeedServiceable, 0).text(), 0.2, h);
    // The second failed packet repeats FlightGear's state rather than changing it, so the page's
    // repair of key 6 is not undone; a key is switched only when FlightGear's own state changes.
    EXPECT_FALSE(h.failure_active(6));
    feed.receive(Sent().set(kTime, 4).text(), 0.3, h);
    // kNav1Serviceable is back at 1 here, a change, so the NAV1 failure clears.
    EXPECT_FALSE(h.failure_active(flight::failure::kNav1));
}

TEST(FlightGearFeed, KnobsTurnedInThePageGoToFlightGearAndHold) {
    // The host is held through a unique_ptr so it can be destroyed before a second host is built
    // further down.
    auto first = std::make_unique<host::Host>();
    host::Host& h = *first;
    FeedState feed;
    host::VariableStore& store = h.variables();
    feed.receive(Sent().set(kTime, 1).text(), 0, h);
    // turned() returns a settings line only when a setting in the page differs from what was last
    // known; none does yet.
    EXPECT_FALSE(feed.turned(0, h)) << "nothing turned, nothing sent";
    // The OBS up two degrees and the clock's hours up one (knob events).
    h.fire_event(65663, 0);
    h.fire_event(65663, 0);
    h.fire_event(65658, 0);
    std::optional<std::string> sent = feed.turned(0.05, h);
    ASSERT_TRUE(sent);
    // Settings in the input protocol's order: NAV1 course 280 + 2, NAV2 course, heading bug,
    // altimeter setting, ADF card, then a one-hour clock offset of 3600 s; the first five at two
    // decimals, the offset whole.
    EXPECT_EQ(*sent, "282.00,90.00,290.00,29.92,10.00,3600\n");
    // Once sent, the same settings do not go out again.
    EXPECT_FALSE(feed.turned(0.06, h)) << "sent once";
    // A packet FlightGear sent before it read the setting leaves it be.
    feed.receive(Sent().set(kTime, 2).text(), 0.1, h);
    // This packet still carries course 280, but the page's 282 stands over it; the clock reads 4
    // because the page adds its 3600 s offset to 03:05 local.
    EXPECT_DOUBLE_EQ(store.number(token::kNav1Course), 282);
    EXPECT_DOUBLE_EQ(store.number(token::kNav1CourseKnob), 282);
    EXPECT_EQ(store.number(token::kClockHours), 4);
    EXPECT_FALSE(feed.turned(0.1, h));
    // FlightGear took it (its clock's time includes the offset).
    feed.receive(
        Sent().set(kTime, 3).set(kNav1Course, 282).set(kClockOffset, 3600).set(kClockSeconds, 12 * 3600 + 331).text(),
        0.2, h);
    // FlightGear's clock, 12*3600 + 331 = 43531 s, already includes the offset; less 28800 gives
    // 14731 s, 04:05:31, so the hours stay 4 rather than 5 from adding the offset twice.
    EXPECT_EQ(store.number(token::kClockHours), 4);
    // The pilot in FlightGear turns it on: the page follows.
    feed.receive(Sent().set(kTime, 4).set(kNav1Course, 300).text(), 0.3, h);
    EXPECT_DOUBLE_EQ(store.number(token::kNav1Course), 300);
    // A change made in FlightGear is taken into the page without being sent back.
    EXPECT_FALSE(feed.turned(0.3, h));
    // A setting FlightGear never takes holds for kSettingEchoSeconds only.
    store.set_f64(token::kAltimeterSetting, 30.12);
    // Writing the store directly counts as a turned setting, so 30.12 is sent at 0.4.
    ASSERT_TRUE(feed.turned(0.4, h));
    feed.receive(Sent().set(kTime, 5).set(kNav1Course, 300).text(), 0.4 + kSettingEchoSeconds / 2, h);
    // Half the echo time after sending, FlightGear's unchanged 29.92 is still held off.
    EXPECT_DOUBLE_EQ(store.number(token::kAltimeterSetting), 30.12);
    feed.receive(Sent().set(kTime, 6).set(kNav1Course, 300).text(), 0.5 + kSettingEchoSeconds, h);
    // More than kSettingEchoSeconds after the send with no echo, the packet's 29.92 wins again.
    EXPECT_DOUBLE_EQ(store.number(token::kAltimeterSetting), 29.92);
    // The panel loaded again on a new host: its empty variables are no
    // knobs turned, and FlightGear's failures come back on it.
    feed.receive(Sent().set(kTime, 7).set(kNav1Serviceable, 0).text(), 2.0, h);
    first.reset();  // one host runs at a time
    host::Host again;
    // forget() drops what the feed knew of the old host, so the new host's empty variables are not
    // read as knobs turned.
    feed.forget();
    EXPECT_FALSE(feed.turned(2.1, again));
    feed.receive(Sent().set(kTime, 8).set(kNav1Serviceable, 0).text(), 2.2, again);
    // The new host takes the packet's course 280, and the NAV1 failure is switched on again though
    // FlightGear's state did not change between the two packets.
    EXPECT_DOUBLE_EQ(again.variables().number(token::kNav1Course), 280);
    EXPECT_TRUE(again.failure_active(flight::failure::kNav1));
    // Writing the packet's values into the new host does not count as turning them.
    EXPECT_FALSE(feed.turned(2.3, again));
}

TEST(FlightGearFeed, AKnobTurnedBetweenTicksIsNotLostToAPacketWaiting) {
    host::Host h;
    // The feed is made with an empty address and port 0; feed.port() gives the port it listens on,
    // and its settings are expected at the port above, where the socket below listens.
    FlightGearFeed feed("", 0);
    // in is non-blocking, so the recv below returns at once instead of hanging if nothing was
    // sent; out only sends.
    int in = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0), out = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<std::uint16_t>(feed.port() + 1));
    // If that port is in use the settings cannot be received, so both sockets are closed and the
    // case is skipped.
    if (bind(in, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        close(in), close(out);
        GTEST_SKIP() << "the port above the feed's is taken";
    }
    auto fly = [&](const Sent& s) {
        std::string text = s.text();
        sockaddr_in to = at;
        to.sin_port = htons(static_cast<std::uint16_t>(feed.port()));
        sendto(out, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    fly(Sent().set(kTime, 1));
    // The first poll reads packet 1, course 280.
    feed.poll(0, h);
    h.fire_event(65663, 0);  // OBS up, then FlightGear's packet before the next tick
    fly(Sent().set(kTime, 2));
    // At this poll both the knob turn and packet 2 are waiting; the turn must be collected before
    // the packet is applied, or the packet's 280 would overwrite 281 and nothing would be sent.
    feed.poll(0.05, h);
    EXPECT_DOUBLE_EQ(h.variables().number(token::kNav1Course), 281);
    char buf[256];
    ssize_t n = recv(in, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    // One degree up gives 281.00, and with no clock change the offset stays 0.
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "281.00,90.00,290.00,29.92,10.00,0\n");
    // Both datagrams were taken.
    EXPECT_EQ(feed.state().health().packets, 2u);
    close(in), close(out);
}

TEST(FlightGearFeed, PortOption) {
    // The bare name gives kDefaultFeedPort; any other port needs ':' and a number, and 65535 is
    // refused while 6000 is not.
    EXPECT_EQ(parse_feed("flightgear"), kDefaultFeedPort);
    EXPECT_EQ(parse_feed("flightgear:0"), 0);
    EXPECT_EQ(parse_feed("flightgear:6000"), 6000);
    for (const char* bad : {"jsbsim", "flightgear:", "flightgear:65535", "flightgear:x", "flightgear6000"})
        EXPECT_THROW(parse_feed(bad), host::UsageError) << bad;
}

}  // namespace
