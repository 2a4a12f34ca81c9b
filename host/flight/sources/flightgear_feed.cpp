// flightgear_feed.cpp - see flightgear_feed.h.
#include "flightgear_feed.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "instruments.h"
#include "log_words.h"
#include "numbers.h"
#include "steps.h"

namespace flight::feed {

namespace {

// The settings' variables, in Setting's order (the clock's is three).
constexpr std::uint32_t kSettingTokens[kSetClockOffset] = {token::kNav1Course, token::kNav2Course, token::kHeadingBug,
                                                           token::kAltimeterSetting, token::kAdfCard};
// A knob moves a setting by a degree or a hundredth of an inch; less than
// this is FlightGear's own rounding, not a knob.
constexpr double kSettingTolerance = 0.004;

bool differs(double a, double b) { return !(std::fabs(a - b) < kSettingTolerance); }

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

}  // namespace

std::string FeedHealth::words() const {
    switch (state) {
    case kWaiting:
        return "waiting for FlightGear's first packet";
    case kLive:
        return "live, " + std::to_string(packets) + " packets";
    case kDead:
        return "dead: no packet for " + seconds(silent);
    }
    return {};
}

bool FeedState::receive(std::string_view bytes, double now, host::Host& host) {
    PacketResult r = read_packet(bytes);
    if (!r.packet) {
        if (health_.malformed++ == 0 || r.problem != health_.last_problem)
            notes_.push_back("FlightGear packet refused: " + r.problem);
        health_.last_problem = r.problem;
        return false;
    }
    const Packet& p = *r.packet;
    bool dead = health_.state != FeedHealth::kLive;
    double t = p[kTime];
    if (have_time_ && !dead && t <= newest_ && newest_ - t <= kRestartSeconds) {
        // Late or repeated: FlightGear is still there, but this says
        // nothing newer than what the gauges show.
        ++health_.dropped;
        last_heard_ = now;
        heard_ = true;
        return false;
    }
    take(p, now, host);
    return true;
}

void FeedState::take(const Packet& p, double now, host::Host& host) {
    if (health_.state != FeedHealth::kLive)
        notes_.push_back(health_.state == FeedHealth::kWaiting ? "FlightGear feed live" : "FlightGear feed live again");
    if (!have_time_ || p[kTime] < newest_) first_ = p[kTime] - (have_time_ ? time() : 0);
    have_time_ = true;
    newest_ = p[kTime];
    last_heard_ = now;
    heard_ = true;
    health_.state = FeedHealth::kLive;
    health_.silent = 0;
    ++health_.packets;

    // A setting sent to FlightGear stands until FlightGear sends it back,
    // or until kSettingEchoSeconds have passed.
    double fed[kSettingCount];
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        static constexpr Field kFrom[kSettingCount] = {kNav1Course, kNav2Course,  kHeadingBugDeg,
                                                       kSettingInhg, kAdfCard, kClockOffset};
        fed[i] = p[kFrom[i]];
        if (pending_[i] && (!differs(fed[i], *pending_[i]) || now - pending_since_[i] > kSettingEchoSeconds))
            pending_[i].reset();
    }
    host::VariableStore& store = host.variables();
    write_variables(p, store, pending_[kSetClockOffset]);
    for (std::size_t i = 0; i < kSetClockOffset; ++i) {
        if (!pending_[i]) continue;
        store.set_f64(kSettingTokens[i], *pending_[i]);
        if (i == kSetNav1Course) store.set_f64(token::kNav1CourseKnob, *pending_[i]);
        if (i == kSetHeadingBug) store.set_f64(token::kHeadingBugKnob, *pending_[i]);
    }
    for (std::size_t i = 0; i < kSettingCount; ++i) written_[i] = pending_[i] ? *pending_[i] : fed[i];
    written_day_ = clock_day_seconds(store);
    have_written_ = true;

    // FlightGear's failures switch the keys of their units on and off as
    // they change there; a key switched in the page stays until
    // FlightGear's own state of it changes.
    for (const FedFailure& f : fed_failures(p)) {
        auto it = fed_failed_.find(f.key);
        if (it != fed_failed_.end() && it->second == f.failed) continue;
        bool first = it == fed_failed_.end();
        fed_failed_[f.key] = f.failed;
        if (first && !f.failed) continue;
        host.set_failure(f.key, f.failed);
        notes_.push_back("FlightGear: " + failure_words(f.key, f.failed));
    }
}

void FeedState::forget() {
    have_written_ = false;
    for (auto& p : pending_) p.reset();
    fed_failed_.clear();
}

void FeedState::read_settings(const host::VariableStore& store, double (&out)[kSettingCount]) const {
    for (std::size_t i = 0; i < kSetClockOffset; ++i) out[i] = store.number(kSettingTokens[i]);
    // The clock set in the page: its offset moves by as much as the time
    // shown moved, the short way round the day.
    double moved = clock_day_seconds(store) - written_day_;
    moved = std::remainder(moved, 86400.0);
    out[kSetClockOffset] = written_[kSetClockOffset] + (std::isfinite(moved) ? moved : 0);
}

void FeedState::check(double now, host::Host& host) {
    if (heard_) health_.silent = now - last_heard_;
    if (health_.state == FeedHealth::kLive && health_.silent > kDeadFeedSeconds) {
        health_.state = FeedHealth::kDead;
        notes_.push_back("FlightGear feed dead: no packet for " + seconds(kDeadFeedSeconds));
    }
    if (health_.state == FeedHealth::kDead) write_dead_feed(host.variables());
}

std::optional<std::string> FeedState::turned(double now, host::Host& host) {
    host::VariableStore& store = host.variables();
    if (!have_written_ || health_.state != FeedHealth::kLive) return std::nullopt;
    double now_set[kSettingCount];
    read_settings(store, now_set);
    bool changed = false;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        if (!differs(now_set[i], written_[i])) continue;
        changed = true;
        pending_[i] = now_set[i];
        pending_since_[i] = now;
        written_[i] = now_set[i];
    }
    if (!changed) return std::nullopt;
    written_day_ = clock_day_seconds(store);
    return input_packet(now_set);
}

std::string input_packet(const double (&s)[kSettingCount]) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%.2f,%.2f,%.2f,%.2f,%.2f,%.0f\n", s[kSetNav1Course], s[kSetNav2Course],
                  s[kSetHeadingBug], s[kSetAltimeter], s[kSetAdfCard], s[kSetClockOffset]);
    return buf;
}

int parse_feed(const std::string& text) {
    const std::string name = "flightgear";
    if (text == name) return kDefaultFeedPort;
    if (text.rfind(name + ":", 0) != 0)
        throw host::UsageError("unknown feed " + text + ": the feed is flightgear or flightgear:PORT");
    std::string port = text.substr(name.size() + 1);
    host::Ranged r = host::read_whole(port, 0, 65534);
    if (!r.value) throw host::UsageError("malformed --feed " + text + ": " + r.problem);
    return static_cast<int>(*r.value);
}

FlightGearFeed::FlightGearFeed(const std::string& bind, int port) {
    std::string address = bind.empty() ? "127.0.0.1" : bind;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1)
        throw host::UsageError("--bind " + address + ": the feed listens on an IPv4 address");
    in_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    out_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (in_ < 0 || out_ < 0 || ::bind(in_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        std::string why = std::strerror(errno);
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        throw host::UsageError("--feed: cannot listen on " + address + " port " + std::to_string(port) + ": " + why);
    }
    socklen_t len = sizeof at;
    getsockname(in_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
}

FlightGearFeed::~FlightGearFeed() {
    close(in_);
    close(out_);
}

bool FlightGearFeed::poll(double now, host::Host& host) {
    bool changed = false;
    if (std::optional<std::string> settings = state_.turned(now, host)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port_ + 1));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(out_, settings->data(), settings->size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        changed = true;
    }
    char buf[kMaxPacketBytes + 1];
    // Datagrams waiting beyond this many are read at the next tick, so
    // that a flood never holds the host.
    for (int i = 0; i < 256; ++i) {
        ssize_t n = recv(in_, buf, sizeof buf, MSG_TRUNC);
        if (n < 0) break;
        // A datagram longer than the buffer reads as the buffer, which is
        // longer than any packet, and is refused as such.
        std::size_t len = std::min(static_cast<std::size_t>(n), sizeof buf);
        changed = state_.receive(std::string_view(buf, len), now, host) || changed;
    }
    state_.check(now, host);
    return changed;
}

}  // namespace flight::feed
