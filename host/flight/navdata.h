// navdata.h - real radio stations from the navigation data FlightGear
// installs (Navaids/nav.dat.gz, one station a line: type, latitude,
// longitude, elevation, frequency, range, variation or course, ident,
// name) and airports' places from its airport data (Airports/apt.dat.gz),
// read where the package puts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace flight {

// Where the package installs its data; PANELHOST_FG_ROOT overrides it.
inline constexpr const char* kFlightGearRoot = "/usr/share/games/flightgear";
std::string flightgear_root();

// Record types of the data.
enum class NavType {
    kNdb = 2,
    kVor = 3,
    kLocalizer = 4,
    kLocalizerOnly = 5,
    kGlideslope = 6,
    kDme = 12,
    kDmeOnly = 13
};

struct NavRecord {
    int type = 0;
    double lat = 0, lon = 0;
    double elevation_ft = 0;
    int frequency = 0;  // VHF: 10 kHz units (11070 is 110.70 MHz); NDB: kHz
    double range_nm = 0;
    double extra = 0;  // VOR: its variation; localizer: true course; glideslope: angle x 100000 + course
    std::string ident;
    std::string name;
};

// Reads the records of the data's text (already uncompressed): the
// stations the receivers take. Other lines (the header, marker beacons,
// the end marker) are skipped, and so is a station line with a field
// missing or a place off the earth: the installed data has a few.
std::vector<NavRecord> parse_nav_data(std::string_view text);

// The installed data, read once.
const std::vector<NavRecord>& installed_nav_data();

// An airport's reference place from the installed airport data: the middle
// of its first runway. Empty if the data does not have it.
struct Place {
    double lat = 0, lon = 0;
};
std::optional<Place> installed_airport(const std::string& icao);

// Fills in every station of the scenario that names only its ident (and
// perhaps a place near it) from the records, and adds the stations that a
// `tune ... FREQUENCY` may take. Every problem is collected and thrown as a
// ScenarioError ("name:line: problem").
void resolve_stations(Scenario& scenario, const std::vector<NavRecord>& records,
                      std::optional<Place> (*airport)(const std::string&) = installed_airport);

// Reads a file compressed with gzip whole, with a bound on its size.
std::string read_gzip(const std::string& path);

}  // namespace flight
