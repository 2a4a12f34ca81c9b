// navdata.cpp - fuzzes the reader of the navigation data's station lines and
// the choice of stations from them: records or nothing, never a crash, a
// hang or an undefined conversion.
#include "navdata.h"

#include <cstdint>
#include <string_view>

#include "scenario.h"

namespace {

// Every way a scenario names a station of the data.
constexpr const char* kScenario = R"(panelhost-scenario 1
start 36.58 -121.83 165 280
vor ABV
ils IABC
ndb XQ near 36.6 -121.9
at 0 tune nav1 111.10 ; tune adf 385
at 1 end
)";

std::optional<flight::Place> no_airport(const std::string&) {
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto records = flight::parse_nav_data(std::string_view(reinterpret_cast<const char*>(data), size));
    flight::Scenario scenario = flight::parse_scenario(kScenario, "fuzz.scenario");
    try {
        flight::resolve_stations(scenario, records, no_airport);
    } catch (const flight::ScenarioError&) {
    }
    return 0;
}
