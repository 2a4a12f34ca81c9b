// scenario.h - a flight scenario: the places and radio stations, the
// aircraft's start, and a timeline of what the pilot and the aircraft do.
// docs/scenario.md describes the text format; this is its reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace flight {

struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class StationKind { kVor, kIls, kNdb };

struct Station {
    std::string id;
    StationKind kind = StationKind::kVor;
    int line = 0;
    double lat = 0, lon = 0;  // degrees; an ILS: its runway threshold
    double elevation_ft = 0;
    bool dme = false;
    double range_nm = 0;
    // ILS only.
    double course_mag = 0;  // the runway's course, magnetic
    double length_ft = 0;  // of the runway
    double glideslope_deg = 0;

    // A station taken from the navigation data: the scenario names its
    // ident (and perhaps a place near it, to choose among stations of one
    // ident); the data gives the rest, placed as the data places it.
    bool from_data = false;
    bool near_given = false;
    double near_lat = 0, near_lon = 0;
    std::string near_airport;  // ICAO code, instead of a latitude and longitude
    double frequency = 0;  // MHz (VOR, ILS) or kHz (NDB); 0 when unknown
    double variation = 0;  // a VOR's own: its radials are counted from it
    double course_true = 0;  // ILS: the localizer's course
    double localizer_lat = 0, localizer_lon = 0;  // ILS: the antennas
    double glideslope_lat = 0, glideslope_lon = 0, glideslope_elevation_ft = 0;
    bool has_glideslope = true;
    // The DME's own antenna, where the data places one.
    bool dme_placed = false;
    double dme_lat = 0, dme_lon = 0, dme_elevation_ft = 0;
    bool tunable_only = false;  // added for a tuning by frequency, not named by the scenario
};

enum class CommandKind {
    kMaster,  // on: flag
    kStarter,
    kRpm,  // value, over
    kManifold,
    kFuelFlow,
    kSpeed,  // value, rate (knots per second)
    kHeading,  // value; turn: -1 left, +1 right, 0 the shorter way
    kTrack,  // station, value (radial), inbound: flag
    kLocalizer,  // station
    kAltitude,  // value, rate (feet per minute)
    kGlideslope,  // station
    kTune,  // radio, station ("" for off) or value: a frequency (MHz, or kHz for the ADF)
    kAltimeter,  // value
    kCourse1,
    kCourse2,
    kBug,
    kAdfCard,
    kSet,  // token, value
    kEvent,  // token (event), count, over
    kClick,  // gauge ("" for screen coordinates), x, y
    kFail,  // token (key)
    kRepair,
    kControl,  // control, value: the pilot's hand on a control (flown by hand)
    kHand,  // control ("lateral" or "vertical"): the pilot takes that axis back from the autopilot
    kMagnetos,  // value: the ignition key's position, an index of kMagnetoPositions (flown by hand)
    kEnd,
};

// The controls a pilot flying by hand moves (`control NAME VALUE`), with
// their ranges: the yoke, the pedals and the trim -1 to 1 (right, nose
// down, right, nose down positive as the flight model counts them), the
// throttle, the flaps, the brakes and the mixture 0 to 1 (the mixture from
// idle cut-off to full rich).
inline constexpr const char* kControlNames[] = {"elevator", "aileron", "rudder", "trim",
                                                "throttle", "flaps",   "brakes", "mixture"};
// The first kSignedControls of kControlNames go from -1 to 1.
inline constexpr std::size_t kSignedControls = 4;
// Where a control stands at the start: all at 0 but the mixture, full rich
// (a flight started cold sets it to idle cut-off).
inline double control_at_start(std::string_view name) { return name == "mixture" ? 1.0 : 0.0; }
// The ignition key (`magnetos POSITION`): the magnetos off, the right one,
// the left one, both, and both with the starter turning (a key held at
// start, springing back to both when let go).
inline constexpr const char* kMagnetoPositions[] = {"off", "right", "left", "both", "start"};
inline constexpr int kMagnetosBoth = 3, kMagnetosStart = 4;

enum class Radio { kNav1, kNav2, kAdf };

struct Command {
    double time = 0;  // seconds from the start
    int line = 0;
    CommandKind kind = CommandKind::kEnd;
    double value = 0;
    double over = 0;  // seconds a ramp or a run of events takes
    double rate = 0;
    double x = 0, y = 0;
    int turn = 0;
    int count = 1;
    bool flag = false;
    std::uint32_t token = 0;
    Radio radio = Radio::kNav1;
    std::string station;
    std::string gauge;
    std::string control;  // kControl: one of kControlNames; kHand: "lateral" or "vertical"
};

struct Recording;

struct Scenario {
    std::string name;  // the file, for messages
    std::string title;
    double variation = 0;  // magnetic variation, degrees east
    double start_lat = 0, start_lon = 0, start_elevation_ft = 0, start_heading_mag = 0;
    double qnh_inhg = 29.92;
    double temperature_c = 15;  // at the start's elevation
    double wind_from_true = 0, wind_kt = 0;
    double time_of_day = 12 * 3600;  // seconds after midnight at the start
    double hours = 0;  // the hour meter at the start
    bool celsius = false;  // the clock's unit
    double end = 0;  // seconds; the run's length
    std::string aircraft;  // the flight model's aircraft ("c172p"); empty: the kinematic model
    // `hand`: a pilot flies the flight model with the controls, the
    // autopilot only on the axes its modes were engaged on; the model is
    // stepped by panelhost, as live (docs/scenario.md).
    bool hand = false;
    // `engine running`: the engine turns from the start (flown by hand).
    bool engine_running = false;
    // `airborne KNOTS`: the start is in the air at this airspeed, the
    // start's elevation the altitude (flown by hand); 0 on the ground.
    double airborne_kt = 0;
    // `airborne KNOTS path DEGREES alpha DEGREES`: the start's flight path
    // (below the horizon negative) and angle of attack, the wings level;
    // without them the aircraft starts level at an angle of attack of 0.
    double airborne_path_deg = 0, airborne_alpha_deg = 0;
    std::vector<Station> stations;
    std::vector<Command> commands;  // in time order; equal times in file order
    // A flight.csv given instead of a scenario (recording.h): its rows
    // write the variables step by step, after the aircraft's.
    std::shared_ptr<const Recording> recording;

    const Station* find(const std::string& id) const;
};

// Reads a scenario. Every problem is collected; if there are any, throws a
// ScenarioError whose text lists them as "name:line: problem".
Scenario parse_scenario(std::string_view text, const std::string& name);
Scenario read_scenario(const std::string& path);

// The scenario panelhost flies when none is named.
const Scenario& default_scenario();
// Its text, as shipped in scenarios/default.scenario.
std::string_view default_scenario_text();

}  // namespace flight
