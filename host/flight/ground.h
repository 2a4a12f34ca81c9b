// ground.h - the ground under the aircraft, as far as the installed data
// gives it: along a runway of the airport data (its two ends), the
// elevations of the radio antennas that stand on and beside it (localizers
// beyond its ends, glideslopes beside its touchdown zones), linear between
// them and level beyond the outermost; the airport's field elevation where
// no antenna stands near. Off the runway the ground continues the
// runway's profile across.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "navdata.h"

namespace flight {

// A runway of the airport data: its two ends (the first as the data names
// it) and the airport's field elevation.
struct Runway {
    std::string airport;
    std::string name;  // the first end's, as "10R"
    std::string other_name;
    double lat0 = 0, lon0 = 0, lat1 = 0, lon1 = 0;
    double width_m = 0;
    double field_elevation_ft = 0;
};

// The land runways of apt.dat's text whose middle lies within `within_nm`
// of any of the places given.
std::vector<Runway> parse_runways(std::string_view text, const std::vector<Place>& near, double within_nm);
// The same from the installed airport data (read through once for the
// process, on first use).
std::vector<Runway> installed_runways(const std::vector<Place>& near, double within_nm);
// The middle of the first land runway of the installed data's first
// airport of that code.
std::optional<Place> installed_airport_place(const std::string& icao);

// Antennas count for a runway's ground within this distance of its
// centreline and of its ends, along it.
inline constexpr double kGroundAntennaAcrossM = 300.0;
inline constexpr double kGroundAntennaBeyondM = 600.0;

struct GroundProfile {
    double lat = 0, lon = 0;  // the runway's first end
    double course_true = 0;  // from there toward the other end
    double length_m = 0;
    // Metres along the runway from the first end, and the elevation there
    // (feet); in order, at least one.
    std::vector<std::pair<double, double>> points;
    std::string source;  // in words, for the log: which runway, from what

    double along_m(double lat, double lon) const;
    double elevation_at(double lat, double lon) const;
};

// The runway's profile from the localizer and glideslope antennas of the
// records near it, or level at the field elevation.
GroundProfile runway_ground(const Runway& runway, const std::vector<NavRecord>& records);

// The runway a place stands on (within its width and 100 m beyond its
// ends), if any.
const Runway* runway_under(const std::vector<Runway>& runways, double lat, double lon);
// The runway an ILS serves: within 10 degrees of its course, the
// localizer's antenna nearest its centreline (within 300 m).
const Runway* runway_of_ils(const std::vector<Runway>& runways, double localizer_lat, double localizer_lon,
                            double course_true);

}  // namespace flight
