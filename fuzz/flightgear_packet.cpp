// flightgear_packet.cpp - fuzzes the reader of FlightGear's packets and the
// feed that takes them: a packet is read or refused, and whatever is taken
// leaves every variable a gauge reads a finite number, never a crash, a
// hang or an undefined conversion.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "flight_log.h"
#include "flightgear_feed.h"
#include "instruments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    host::Host h;
    flight::feed::FeedState feed;
    // The input twice, then a second later: taken, a repeat, then dead.
    feed.receive(bytes, 0.0, h);
    feed.receive(bytes, 0.5, h);
    feed.check(0.5, h);
    h.variables().set_f64(flight::token::kNav1Course, 123);
    feed.turned(0.6, h);
    for (std::size_t i = 0; i < flight::kLoggedVariableCount; ++i)
        if (!std::isfinite(h.variables().number(flight::kLoggedVariables[i].token))) std::abort();
    feed.check(2.0, h);
    return 0;
}
