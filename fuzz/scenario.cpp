// scenario.cpp - fuzzes the scenario reader and the first seconds of the
// flight it describes: a scenario or its problems, never a crash, a hang or
// an undefined conversion, and every step of the flight as defined.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "host.h"
#include "scenario.h"
#include "timeline.h"

namespace {

// Long enough for every command of the first seconds to run.
constexpr double kFlownSeconds = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    flight::Scenario scenario;
    try {
        scenario = flight::parse_scenario(text, "fuzz.scenario");
    } catch (const flight::ScenarioError&) {
        return 0;
    }
    // A flight model's flight runs a program of its own: the reader is
    // fuzzed, the flight is not.
    if (!scenario.aircraft.empty()) return 0;
    host::Host host;
    flight::Timeline timeline(host, nullptr, scenario);
    timeline.advance_to(std::min(kFlownSeconds, scenario.end));
    timeline.log();
    return 0;
}
