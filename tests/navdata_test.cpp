// Real radio stations from the navigation data: the reader of its lines,
// stations named by ident (with a place near them where an ident is not
// unique), tuning by frequency, and the installed data read to its own
// precision.
#include "navdata.h"

#include "ground.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host.h"
#include "nav.h"
#include "scenario.h"
#include "timeline.h"

namespace {

// Lines as the data has them: a header, two beacons of one ident far apart,
// a VOR with its DME, an ILS's localizer, glideslope and DME, a marker, a
// glideslope line with its frequency and ident missing (the installed data
// has such lines), the end marker.
constexpr const char* kData = R"(I
810 Version - made-up stations in the navigation data's format

2  36.60000000 -121.90000000      0   385  50    0.0 XQ   EXAMPLE NDB
2  12.50000000  045.25000000      0   385  50    0.0 XQ   FAR AWAY NDB
3  36.70000000 -121.60000000     80 11110 130   15.0 ABV  EXAMPLE VORTAC
12  36.70000010 -121.60000010     80 11110 130    0.0 ABV  EXAMPLE VORTAC
4  36.58000000 -121.83000000    246 11030  18     112.500 IABC KXYZ 10 ILS-cat-I
4  36.59200000 -121.86000000    160 11030  18     292.500 IXYZ KXYZ 28 ILS-cat-I
6  36.59000000 -121.85000000    162 11030  10  300112.500 IABC KXYZ 10 GS
12  36.58000000 -121.83000000    267 11030  18       0.000 IABC KXYZ 10 DME-ILS
7  36.62000000 -121.93000000      0     0   0     112.500 ---- XQ  LOM
6  40.00000000  016.00000000   1184        10  300321.000  KQQQ 32L GS
99
)";

std::optional<flight::Place> fake_airport(const std::string& icao) {
    if (icao == "KXYZ") return flight::Place{36.587, -121.843};
    return std::nullopt;
}

flight::Scenario resolved(const std::string& lines) {
    flight::Scenario s = flight::parse_scenario(
        "panelhost-scenario 1\nstart 36.58 -121.83 165 280\n" + lines + "at 1 end\n", "t.scenario");
    flight::resolve_stations(s, flight::parse_nav_data(kData), fake_airport);
    return s;
}

TEST(NavData, ReadsStationLinesAndSkipsTheRest) {
    auto records = flight::parse_nav_data(kData);
    ASSERT_EQ(records.size(), 8u);  // not the header, the marker, the broken line or the end
    EXPECT_EQ(records[2].ident, "ABV");
    EXPECT_EQ(records[2].type, 3);
    EXPECT_EQ(records[2].frequency, 11110);
    EXPECT_EQ(records[2].extra, 15.0);
    EXPECT_EQ(records[2].name, "EXAMPLE VORTAC");
}

TEST(NavData, StationsByIdentTakeTheDataAsItStands) {
    flight::Scenario s = resolved("vor ABV\nils IABC\nndb XQ near KXYZ\n");
    const flight::Station* vor = s.find("ABV");
    EXPECT_EQ(vor->lat, 36.7);
    EXPECT_EQ(vor->lon, -121.6);
    EXPECT_EQ(vor->frequency, 111.10);
    EXPECT_EQ(vor->variation, 15.0);
    EXPECT_TRUE(vor->dme);
    const flight::Station* ils = s.find("IABC");
    EXPECT_EQ(ils->course_true, 112.5);
    EXPECT_EQ(ils->localizer_lat, 36.58);
    EXPECT_EQ(ils->glideslope_lat, 36.59);
    EXPECT_EQ(ils->glideslope_lon, -121.85);
    EXPECT_EQ(ils->glideslope_elevation_ft, 162);
    EXPECT_DOUBLE_EQ(ils->glideslope_deg, 3.0);
    EXPECT_TRUE(ils->dme);
    EXPECT_EQ(s.find("XQ")->lat, 36.6);
    // The localizer is placed where the data puts its antenna.
    flight::PlacedStation placed = flight::place(*ils, 14);
    EXPECT_EQ(placed.antenna.lat, 36.58);
    EXPECT_EQ(placed.course_true, 112.5);
    // Near a place: the nearest of the beacons called XQ.
    EXPECT_EQ(resolved("ndb XQ near 10 40\n").find("XQ")->lat, 12.5);
}

TEST(NavData, ProblemsNameTheLine) {
    struct Case {
        const char* lines;
        const char* message;
    } cases[] = {
        {"ndb XQ\n", "t.scenario:3: 2 NDBs are called XQ"},
        {"vor XYZ\n", "t.scenario:3: no VOR XYZ in the navigation data"},
        {"ils ABV\n", "no ILS ABV"},
        {"ndb XQ near EGLL\n", "no airport EGLL"},
    };
    for (const Case& c : cases) {
        try {
            resolved(c.lines);
            ADD_FAILURE() << c.lines;
        } catch (const flight::ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(NavData, TuningByFrequencyOffersTheStationsOnIt) {
    flight::Scenario s = resolved("at 0 tune nav1 110.30 ; tune adf 385\n");
    const flight::Station* ils = s.find("IABC 110.30 MHz");
    ASSERT_NE(ils, nullptr);
    EXPECT_EQ(ils->kind, flight::StationKind::kIls);
    ASSERT_NE(s.find("XQ 385 kHz"), nullptr);
    EXPECT_EQ(s.find("XQ 385 kHz")->lat, 36.6);  // not the one across the world
    EXPECT_THROW(
        flight::parse_scenario("panelhost-scenario 1\nstart 0 0 0 0\nat 0 tune nav1 120.5\nat 1 end\n", "t"),
        flight::ScenarioError);
}

// Two localizers of one runway share a frequency; the receiver takes the
// one whose approach the aircraft is on, though the other is nearer.
TEST(NavData, ATunedFrequencyTakesTheStationReceived) {
    flight::Scenario s = resolved("at 0 master on ; tune nav1 110.30\n");
    s.start_lat = 36.595;  // west of the runway, on runway 10's approach
    s.start_lon = -121.88;
    host::Host host;
    flight::Timeline t(host, nullptr, s);
    t.advance_to(1);
    EXPECT_TRUE(t.instruments().nav(0).received);
    bool named = false;
    for (const flight::Moment& m : t.log()) named = named || m.text == "NAV1 tuned to 110.30 MHz (IABC 110.30 MHz)";
    EXPECT_TRUE(named);
}

// A receiver tuned to a frequency follows what it receives: leaving runway
// 10's approach eastward, across the runway and out along runway 28's
// approach, NAV1 on 110.30 takes the one localizer, then the other.
TEST(NavData, ATunedFrequencyFollowsTheStationReceivedBest) {
    flight::Scenario s = flight::parse_scenario(
        "panelhost-scenario 1\nstart 36.595 -121.90 165 112.5\n"
        "at 0 master on ; tune nav1 110.30 ; speed 100 rate 5 ; altitude 1500\nat 4:00 end\n",
        "t.scenario");
    flight::resolve_stations(s, flight::parse_nav_data(kData), fake_airport);
    host::Host host;
    flight::Timeline t(host, nullptr, s);
    t.advance_to(5);
    EXPECT_EQ(t.instruments().nav_station(0), "IABC 110.30 MHz");
    EXPECT_TRUE(t.instruments().nav(0).received);
    t.advance_to(s.end);
    EXPECT_EQ(t.instruments().nav_station(0), "IXYZ 110.30 MHz");
    EXPECT_TRUE(t.instruments().nav(0).received);
}

// The ground along a runway: the airport data's runways near a place, and
// their elevations from the antennas beside and beyond them; level at the
// field elevation where none stands near.
TEST(NavData, TheGroundAlongARunwayFollowsItsAntennas) {
    constexpr const char* kApt =
        "I\n1000 Version - made-up airports\n\n"
        "1      257 1 0 KXYZ Example Field\n"
        "100   46.02   1   1 0.00 0 3 0 10  36.59120000 -121.85670000    0.00   53.04 3  8 0 0 28  "
        "36.58310000 -121.83270000  305.11   57.91 3  0 0 1\n"
        "100   18.00   1   0 0.00 0 2 0 04  36.60000000 -121.80000000    0.00    0.00 1  0 0 0 22  "
        "36.60500000 -121.79500000    0.00    0.00 1  0 0 0\n"
        "1     1184 1 0 KQQQ Far Away\n"
        "100   46.02   1   1 0.00 0 3 0 14  40.00000000  016.00000000    0.00    0.00 3  0 0 0 32  "
        "40.01000000  016.01000000    0.00    0.00 3  0 0 0\n"
        "99\n";
    std::vector<flight::Runway> runways = flight::parse_runways(kApt, {{36.587, -121.843}}, 5);
    ASSERT_EQ(runways.size(), 2u);
    EXPECT_EQ(runways[0].airport, "KXYZ");
    EXPECT_EQ(runways[0].name, "10");
    EXPECT_EQ(runways[0].field_elevation_ft, 257);

    std::vector<flight::NavRecord> records = flight::parse_nav_data(kData);
    // A parallel runway's glideslope and another airport's localizer, both
    // beside runway 10: not its antennas.
    for (const flight::NavRecord& n : flight::parse_nav_data(
             "I\n810 Version\n\n"
             "6  36.59000000 -121.85010000    -13 11030  10  300112.500 IPAR KXYZ 10L GS\n"
             "4  36.58700000 -121.84300000    999 11110  18     112.500 IOTH KOTH 11 ILS-cat-I\n99\n"))
        records.push_back(n);
    ASSERT_EQ(records.size(), flight::parse_nav_data(kData).size() + 2);
    const flight::Runway* under = flight::runway_under(runways, 36.5831, -121.8327);
    ASSERT_EQ(under, &runways[0]);
    EXPECT_EQ(flight::runway_under(runways, 36.5, -121.8), nullptr);
    EXPECT_EQ(flight::runway_of_ils(runways, 36.58, -121.83, 112.5), &runways[0]);
    flight::GroundProfile g = flight::runway_ground(runways[0], records);
    // IXYZ's localizer beyond the 10 end (160 ft), the glideslope (162 ft),
    // IABC's localizer beyond the 28 end (246 ft); not the DME.
    ASSERT_EQ(g.points.size(), 3u);
    EXPECT_EQ(g.points[0].second, 160);
    EXPECT_EQ(g.points[1].second, 162);
    EXPECT_EQ(g.points[2].second, 246);
    double at_28 = g.elevation_at(36.5831, -121.8327);
    EXPECT_GT(at_28, 230);
    EXPECT_LT(at_28, 246);
    EXPECT_EQ(g.elevation_at(36.60, -121.90), 160) << "level beyond the outermost antenna";
    EXPECT_EQ(g.elevation_at(36.57, -121.79), 246);
    // A runway with no antenna near: the field elevation.
    flight::GroundProfile level = flight::runway_ground(runways[1], {});
    EXPECT_EQ(level.elevation_at(36.6, -121.8), 257);
}

// The installed data: a station's numbers as its own line gives them.
TEST(NavData, TheInstalledDataToItsPrecision) {
    std::string text = flight::read_gzip(flight::flightgear_root() + "/Navaids/nav.dat.gz");
    std::istringstream in(text);
    std::string line;
    double lat = 0, lon = 0, course = 0;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        int type = 0;
        double elevation = 0, frequency = 0, range = 0;
        std::string ident;
        double a = 0, b = 0, extra = 0;
        if (!(w >> type >> a >> b >> elevation >> frequency >> range >> extra >> ident)) continue;
        if (type == 4 && ident == "IMRY") lat = a, lon = b, course = extra;
    }
    ASSERT_NE(lat, 0);
    flight::Scenario s = flight::parse_scenario(
        "panelhost-scenario 1\nstart 36.58 -121.83 165 280\nils IMRY\nat 1 end\n", "t.scenario");
    flight::resolve_stations(s, flight::installed_nav_data());
    const flight::Station* ils = s.find("IMRY");
    EXPECT_EQ(ils->localizer_lat, lat);
    EXPECT_EQ(ils->localizer_lon, lon);
    EXPECT_EQ(ils->course_true, course);
}

}  // namespace
