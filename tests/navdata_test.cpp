// Real radio stations from the navigation data: the reader of its lines,
// stations named by ident (with a place near them where an ident is not
// unique), tuning by frequency, and the installed data read to its own
// precision.
#include "navdata.h"

#include <gtest/gtest.h>

#include <sstream>

#include "nav.h"
#include "scenario.h"

namespace {

// Lines as the data has them: a header, two beacons of one ident far apart,
// a VOR with its DME, an ILS's localizer, glideslope and DME, a marker, a
// glideslope line with its frequency and ident missing (the installed data
// has such lines), the end marker.
constexpr const char* kData = R"(I
810 Version - data cycle 2013.10

2  36.62075000 -121.93863889      0   385  50    0.0 MR   MUNSO NDB
2  25.88390300  093.76768900      0   422  50    0.0 MR   DIMAPUR NDB
3  36.66383333 -121.60319444     80 11730 130   17.0 SNS  SALINAS VORTAC
12  36.66383611 -121.60318611     80 11730 130    0.0 SNS  SALINAS VORTAC
4  36.58275600 -121.83184200    246 11070  18     112.859 IMRY KMRY 10R ILS-cat-I
6  36.59088600 -121.85379400    162 11070  10  300112.848 IMRY KMRY 10R GS
12  36.58371700 -121.83217200    267 11070  18       0.000 IMRY KMRY 10R DME-ILS
7  36.62075000 -121.93863889      0     0   0     112.859 ---- MR  LOM
6  40.75644400  016.94085000   1184        10  300321.163  LIBV 32L GS
99
)";

std::optional<flight::Place> fake_airport(const std::string& icao) {
    if (icao == "KMRY") return flight::Place{36.587, -121.843};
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
    ASSERT_EQ(records.size(), 7u);  // not the header, the marker, the broken line or the end
    EXPECT_EQ(records[2].ident, "SNS");
    EXPECT_EQ(records[2].type, 3);
    EXPECT_EQ(records[2].frequency, 11730);
    EXPECT_EQ(records[2].extra, 17.0);
    EXPECT_EQ(records[2].name, "SALINAS VORTAC");
}

TEST(NavData, StationsByIdentTakeTheDataAsItStands) {
    flight::Scenario s = resolved("vor SNS\nils IMRY\nndb MR near KMRY\n");
    const flight::Station* vor = s.find("SNS");
    EXPECT_EQ(vor->lat, 36.66383333);
    EXPECT_EQ(vor->lon, -121.60319444);
    EXPECT_EQ(vor->frequency, 117.30);
    EXPECT_EQ(vor->variation, 17.0);
    EXPECT_TRUE(vor->dme);
    const flight::Station* ils = s.find("IMRY");
    EXPECT_EQ(ils->course_true, 112.859);
    EXPECT_EQ(ils->localizer_lat, 36.58275600);
    EXPECT_EQ(ils->glideslope_lat, 36.59088600);
    EXPECT_EQ(ils->glideslope_lon, -121.85379400);
    EXPECT_EQ(ils->glideslope_elevation_ft, 162);
    EXPECT_DOUBLE_EQ(ils->glideslope_deg, 3.0);
    EXPECT_TRUE(ils->dme);
    EXPECT_EQ(s.find("MR")->lat, 36.62075000);
    // The localizer is placed where the data puts its antenna.
    flight::PlacedStation placed = flight::place(*ils, 14);
    EXPECT_EQ(placed.antenna.lat, 36.58275600);
    EXPECT_EQ(placed.course_true, 112.859);
    // Near a place: the nearest of the beacons called MR.
    EXPECT_EQ(resolved("ndb MR near 25 90\n").find("MR")->lat, 25.88390300);
}

TEST(NavData, ProblemsNameTheLine) {
    struct Case {
        const char* lines;
        const char* message;
    } cases[] = {
        {"ndb MR\n", "t.scenario:3: 2 NDBs are called MR"},
        {"vor XYZ\n", "t.scenario:3: no VOR XYZ in the navigation data"},
        {"ils SNS\n", "no ILS SNS"},
        {"ndb MR near EGLL\n", "no airport EGLL"},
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
    flight::Scenario s = resolved("at 0 tune nav1 110.70 ; tune adf 385\n");
    const flight::Station* ils = s.find("IMRY 110.70 MHz");
    ASSERT_NE(ils, nullptr);
    EXPECT_EQ(ils->kind, flight::StationKind::kIls);
    ASSERT_NE(s.find("MR 385 kHz"), nullptr);
    EXPECT_EQ(s.find("MR 385 kHz")->lat, 36.62075000);  // not the one across the world
    EXPECT_THROW(
        flight::parse_scenario("panelhost-scenario 1\nstart 0 0 0 0\nat 0 tune nav1 120.5\nat 1 end\n", "t"),
        flight::ScenarioError);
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
