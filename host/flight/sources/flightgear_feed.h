// flightgear_feed.h - a running FlightGear as the flight's source: its
// generic protocol read from UDP datagrams on 127.0.0.1, written into the
// host's variables as they arrive, and the pilot's settings turned in the
// page sent back to FlightGear's input protocol.
//
// FeedState is the feed without the network: datagrams and the wall
// clock's time go in, variables and the feed's health come out, so that a
// test plays any stream into it, in any order, at any pace. FlightGearFeed
// adds the two sockets.
//
// A feed that stops, stutters or lies:
// - no packet for kDeadFeedSeconds: the feed is dead; the receivers lose
//   their signal and the turn gyro its power (write_dead_feed), so that
//   the gauges' flags show, until packets come again;
// - a packet older than the newest taken (by FlightGearFeed's time field)
//   came late and is dropped, one of the same time is a repeat and is
//   dropped; a jump back of more than kRestartSeconds is FlightGear
//   started anew and is taken;
// - a packet that does not read (read_packet) is counted and its problem
//   kept, and nothing of it is used.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flightgear_packet.h"
#include "host.h"

namespace flight::feed {

inline constexpr double kDeadFeedSeconds = 1.0;
inline constexpr double kRestartSeconds = 10.0;
// The port FlightGear sends to unless --feed flightgear:PORT says
// otherwise, and the one it reads the panel's settings on (the next one).
inline constexpr int kDefaultFeedPort = 5510;
// A setting sent to FlightGear is held in the variables until FlightGear
// sends it back, for at most this long: packets it sent before it read the
// setting would otherwise turn the knob back for a moment.
inline constexpr double kSettingEchoSeconds = 1.0;

// The pilot's settings that go both ways, in the input protocol's order.
// The clock's setting is its offset from universal time, in seconds.
enum Setting : std::size_t {
    kSetNav1Course,
    kSetNav2Course,
    kSetHeadingBug,
    kSetAltimeter,
    kSetAdfCard,
    kSetClockOffset,
    kSettingCount
};

struct FeedHealth {
    enum State { kWaiting, kLive, kDead } state = kWaiting;
    std::uint64_t packets = 0;    // taken
    std::uint64_t dropped = 0;    // late or repeated
    std::uint64_t malformed = 0;  // refused
    std::string last_problem;     // the newest refusal's reason
    double silent = 0;            // seconds since the last packet that read
    // In words for the page: "live, 1234 packets", "dead: no packet for 3.2 s".
    std::string words() const;
};

class FeedState {
public:
    // Takes one datagram that arrived at wall time `now` (seconds, any
    // origin, never going back). Returns true when it changed the variables.
    bool receive(std::string_view bytes, double now, host::Host& host);
    // Notices the settings the page changed since the last packet (knob
    // events, pins) and returns the input packet to send FlightGear, if
    // any. Called before the packets that arrived are taken, which would
    // write FlightGear's settings over the page's.
    std::optional<std::string> turned(double now, host::Host& host);
    // Brings the feed's health up to `now`: a feed silent for
    // kDeadFeedSeconds turns dead and writes its flags.
    void check(double now, host::Host& host);

    // The host's variables were lost (the panel loaded again): what was
    // written from packets is forgotten, so that nothing is taken for a
    // knob turned, and the next packet writes everything, failures too.
    void forget();

    const FeedHealth& health() const { return health_; }
    // FlightGear's seconds of the newest packet taken, from the first one's.
    double time() const { return have_time_ ? newest_ - first_ : 0; }
    // What happened to the feed, in words, since the last call.
    std::vector<std::string> take_notes() { return std::move(notes_); }

private:
    void take(const Packet& p, double now, host::Host& host);
    // The settings as the variables show them; the clock's as the offset
    // that would show the clock's time.
    void read_settings(const host::VariableStore& store, double (&out)[kSettingCount]) const;

    FeedHealth health_;
    double last_heard_ = 0;
    bool heard_ = false;
    double newest_ = 0, first_ = 0;
    bool have_time_ = false;
    // The settings as last written from a packet, and those sent to
    // FlightGear that it has not yet sent back (with the time they went).
    double written_[kSettingCount] = {};
    bool have_written_ = false;
    double written_day_ = 0;  // the clock's time of day as last written
    std::optional<double> pending_[kSettingCount];
    double pending_since_[kSettingCount] = {};
    std::map<std::uint32_t, bool> fed_failed_;
    std::vector<std::string> notes_;
};

// The input packet that sets the settings in FlightGear, as panelhost's
// input protocol file reads it.
std::string input_packet(const double (&settings)[kSettingCount]);

// The two UDP sockets: FlightGear's packets are read on 127.0.0.1:port (or
// on --bind's address), settings are sent to 127.0.0.1:port+1.
class FlightGearFeed {
public:
    // Throws host::UsageError when the port cannot be had.
    FlightGearFeed(const std::string& bind, int port);
    ~FlightGearFeed();
    FlightGearFeed(const FlightGearFeed&) = delete;
    FlightGearFeed& operator=(const FlightGearFeed&) = delete;

    int port() const { return port_; }
    // Sends the settings the page changed, reads every datagram waiting
    // and checks the feed's health. `now`: wall seconds. True when the
    // variables changed.
    bool poll(double now, host::Host& host);
    FeedState& state() { return state_; }
    const FeedState& state() const { return state_; }

private:
    int in_ = -1, out_ = -1;
    int port_ = 0;
    FeedState state_;
};

// "flightgear" or "flightgear:PORT" (--feed); the port, or a usage error.
int parse_feed(const std::string& text);

}  // namespace flight::feed
