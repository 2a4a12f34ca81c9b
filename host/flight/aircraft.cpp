// aircraft.cpp - see aircraft.h.
#include "aircraft.h"

#include "flight.h"
#include "jsbsim.h"

namespace flight {

Aircraft::Aircraft(const Scenario& s) : scenario_(s) {
    for (const Station& st : s.stations) stations_.emplace(st.id, place(st, s.variation));
}

const PlacedStation* Aircraft::station(const std::string& id) const {
    auto it = stations_.find(id);
    return it == stations_.end() ? nullptr : &it->second;
}

double radial_variation(const Scenario& s, const std::string& station) {
    const Station* st = s.find(station);
    return st != nullptr && st->from_data && st->kind == StationKind::kVor ? st->variation : s.variation;
}

double Aircraft::ready_until() const { return std::numeric_limits<double>::infinity(); }

std::unique_ptr<Aircraft> make_aircraft(const Scenario& s, bool whole) {
    if (s.aircraft.empty()) return std::make_unique<KinematicAircraft>(s);
    return std::make_unique<JsbsimAircraft>(s, kJsbsimStallSeconds, whole);
}

}  // namespace flight
