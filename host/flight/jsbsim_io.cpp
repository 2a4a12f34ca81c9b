// jsbsim_io.cpp - what panelhost writes for JSBSim (the script of the
// scenario's flight commands, the start, the output directive) and reads
// back (its output, a row a step).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "jsbsim_run.h"
#include "timeline.h"

namespace flight {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The model's output, one column a property, in JsbsimState's order.
struct Column {
    const char* property;
    double JsbsimState::*field;
};
const Column kColumns[] = {
    {"position/lat-geod-deg", &JsbsimState::lat},
    {"position/long-gc-deg", &JsbsimState::lon},
    {"position/h-sl-ft", &JsbsimState::alt_ft},
    {"position/h-agl-ft", &JsbsimState::agl_ft},
    {"attitude/phi-deg", &JsbsimState::roll_deg},
    {"attitude/theta-deg", &JsbsimState::pitch_deg},
    {"attitude/psi-deg", &JsbsimState::heading_true},
    {"velocities/vc-kts", &JsbsimState::cas_kt},
    {"velocities/vtrue-kts", &JsbsimState::tas_kt},
    {"ap/vs-fpm", &JsbsimState::vertical_fpm},
    {"velocities/v-north-fps", &JsbsimState::north_fps},
    {"velocities/v-east-fps", &JsbsimState::east_fps},
    {"ap/turn-deg_sec", &JsbsimState::turn_deg_s},
    {"accelerations/n-pilot-y-norm", &JsbsimState::side_g},
    {"accelerations/n-pilot-z-norm", &JsbsimState::normal_g},
    {"atmosphere/P-psf", &JsbsimState::static_psf},
    {"atmosphere/T-R", &JsbsimState::temperature_r},
    {"atmosphere/pressure-altitude", &JsbsimState::pressure_altitude_ft},
    {"propulsion/engine[0]/engine-rpm", &JsbsimState::rpm},
    {"propulsion/engine[0]/map-inhg", &JsbsimState::manifold_inhg},
    {"propulsion/engine[0]/fuel-flow-rate-gph", &JsbsimState::fuel_flow_gph},
    {"ap/wow", &JsbsimState::on_ground},
    {"fcs/throttle-cmd-norm[0]", &JsbsimState::throttle},
    {"fcs/elevator-cmd-norm", &JsbsimState::elevator},
    {"fcs/aileron-cmd-norm", &JsbsimState::aileron},
    {"fcs/rudder-cmd-norm", &JsbsimState::rudder},  // left positive: turned round below
    {"ap/line-captured", &JsbsimState::line_captured},
    {"ap/gs-captured", &JsbsimState::glideslope_captured},
    {"ap/flaring", &JsbsimState::flaring},
    {"ap/landed", &JsbsimState::landed},
    {"gear/unit[0]/WOW", &JsbsimState::nose_wheel},
    {"gear/unit[1]/WOW", &JsbsimState::left_wheel},
    {"gear/unit[2]/WOW", &JsbsimState::right_wheel},
    {"position/terrain-elevation-asl-ft", &JsbsimState::ground_ft},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

std::string num(double v) {
    return jsbsim_number(v);
}

// The script: the start, then each flight command as an event at its time
// setting the autopilot's targets.
class ScriptWriter {
public:
    ScriptWriter(const Scenario& s, const JsbsimGround& ground) : s_(s), ground_(ground) {}

    std::string write(double end, int input_port) {
        std::string out =
            "<?xml version=\"1.0\"?>\n<runscript name=\"panelhost\">\n"
            "  <use aircraft=\"c172p\" initialize=\"init\"/>\n";
        if (input_port > 0) out += "  <input port=\"" + std::to_string(input_port) + "\"/>\n";
        out += "  <run start=\"0\" end=\"" + num(end) + "\" dt=\"" +
               num(kStepSeconds / kJsbsimFramesPerStep) + "\">\n";
        out += "    <property value=\"" + num(kFuelPerTankLbs) +
               "\">propulsion/tank[0]/contents-lbs</property>\n";
        out += "    <property value=\"" + num(kFuelPerTankLbs) +
               "\">propulsion/tank[1]/contents-lbs</property>\n";
        // The air: the scenario's temperature at the start's elevation as
        // an offset from the standard atmosphere's, its sea-level pressure,
        // its wind (from the true direction given).
        double isa_c = 15 - 0.0019812 * ground_.start_elevation_ft;
        double wind_to = (s_.wind_from_true + 180) * kPi / 180;
        double wind_fps = s_.wind_kt / kKtPerFps;
        begin(0);
        set("ap/ground-runway", 0);
        set("ap/hdg-true-deg", wrap360(s_.start_heading_mag + s_.variation));
        set("ap/alt-ft", ground_.start_elevation_ft);
        set("atmosphere/delta-T", (s_.temperature_c - isa_c) * 1.8);
        set("atmosphere/P-sl-psf", s_.qnh_inhg * kPsfPerInhg);
        set("atmosphere/wind-north-fps", wind_fps * std::cos(wind_to));
        set("atmosphere/wind-east-fps", wind_fps * std::sin(wind_to));
        if (s_.hand) {
            // Flown by hand: the pilot's commands come at panelhost's
            // steps (JsbsimSetter), none is scripted.
            if (s_.engine_running || s_.airborne_kt > 0) {
                set("ap/mixture-on", 1);
                set("propulsion/magneto_cmd", 3);
            }
            // The model's engine set running at rest stops at once (its
            // propeller stands): on the ground the starter turns it over
            // for the first seconds, as a pilot starts it.
            if (s_.engine_running && s_.airborne_kt <= 0) {
                set("propulsion/starter_cmd", 1);
                set("ap/cranking", 1);
            }
            if (s_.airborne_kt > 0) set("ap/flying", 1);
        }
        end_event();
        if (s_.hand && s_.engine_running && s_.airborne_kt <= 0) {
            begin(kEngineStartSeconds);
            set("propulsion/starter_cmd", 0);
            set("ap/cranking", 0);
            end_event();
        }
        if (!s_.hand)
            for (const Command& c : s_.commands) command(c);
        out += events_;
        out += "  </run>\n</runscript>\n";
        return out;
    }

    void begin(double t) {
        if (capture_ != nullptr) return;
        events_ += "    <event name=\"e" + std::to_string(count_++) +
                   "\">\n      <condition>simulation/sim-time-sec ge " +
                   num(t - kStepSeconds / kJsbsimFramesPerStep / 2) + "</condition>\n";
    }
    // The settings a command makes, as the stepped model is sent them.
    std::vector<std::pair<std::string, double>> sets_of(const Command& c) {
        std::vector<std::pair<std::string, double>> out;
        capture_ = &out;
        command(c);
        capture_ = nullptr;
        return out;
    }

private:
    void set(const std::string& property, double value, double ramp = 0) {
        if (capture_ != nullptr) {
            capture_->emplace_back(property, value);
            return;
        }
        events_ += "      <set name=\"" + property + "\" value=\"" + num(value) + "\"";
        if (ramp > 0) events_ += " action=\"FG_RAMP\" tc=\"" + num(ramp) + "\"";
        events_ += "/>\n";
    }
    void end_event() {
        if (capture_ == nullptr) events_ += "    </event>\n";
    }

    void command(const Command& c) {
        const PlacedStation* st = nullptr;
        auto placed = [&](const std::string& id) {
            const Station* s = s_.find(id);
            if (s == nullptr) return false;
            placed_ = place(*s, s_.variation);
            st = &placed_;
            return true;
        };
        switch (c.kind) {
            case CommandKind::kMaster:
                master_ = c.flag;
                // The starter loses its power, or the key held at start
                // gets it.
                if (cranking_ != (master_ && (cranking_ || key_start_))) {
                    cranking_ = !cranking_;
                    begin(c.time);
                    set("propulsion/starter_cmd", cranking_ ? 1 : 0);
                    set("ap/cranking", cranking_ ? 1 : 0);
                    end_event();
                }
                return;
            case CommandKind::kMagnetos: {
                // The key: the magnetos it switches on, and at start both
                // with the starter while the master is on. The mixture is
                // the pilot's (control mixture).
                int at = std::clamp(static_cast<int>(c.value), 0, kMagnetosStart);
                key_start_ = at == kMagnetosStart;
                begin(c.time);
                set("propulsion/magneto_cmd", key_start_ ? kMagnetosBoth : at);
                if (cranking_ != (key_start_ && master_)) {
                    cranking_ = !cranking_;
                    set("propulsion/starter_cmd", cranking_ ? 1 : 0);
                    set("ap/cranking", cranking_ ? 1 : 0);
                }
                end_event();
                return;
            }
            case CommandKind::kStarter:
                begin(c.time);
                // The pilot's start: mixture rich (then leaned with the
                // height), both magnetos, the starter while the master is on.
                if (c.flag) {
                    set("ap/mixture-on", 1);
                    set("propulsion/magneto_cmd", 3);
                }
                cranking_ = c.flag && master_;
                set("propulsion/starter_cmd", cranking_ ? 1 : 0);
                set("ap/cranking", cranking_ ? 1 : 0);
                end_event();
                return;
            case CommandKind::kControl:
                begin(c.time);
                set("pilot/" + c.control, c.value);
                if (c.control == "throttle") set("pilot/throttle-ap", 0);
                end_event();
                return;
            case CommandKind::kHand:
                begin(c.time);
                set(c.control == "lateral" ? "pilot/lateral-ap" : "pilot/vertical-ap", 0);
                end_event();
                return;
            case CommandKind::kRpm:
                begin(c.time);
                engage("pilot/throttle-ap");
                set("ap/athr", 0);
                set("ap/rpm", c.value, c.over);
                end_event();
                return;
            case CommandKind::kManifold:
                begin(c.time);
                engage("pilot/throttle-ap");
                set("ap/athr", 2);
                set("ap/map-inhg", c.value);
                end_event();
                return;
            case CommandKind::kSpeed:
                begin(c.time);
                engage("pilot/throttle-ap");
                set("ap/athr", 1);
                set("ap/speed-rate", c.rate);
                set("ap/speed-kt", c.value);
                end_event();
                return;
            case CommandKind::kHeading:
                begin(c.time);
                engage("pilot/lateral-ap");
                set("ap/lat-mode", 0);
                set("ap/line-captured", 0);
                set("ap/hdg-true-deg", wrap360(c.value + s_.variation));
                set("ap/turn-dir", c.turn);
                end_event();
                return;
            case CommandKind::kTrack:
            case CommandKind::kLocalizer: {
                if (!placed(c.station)) return;
                double course = 0;
                if (c.kind == CommandKind::kTrack) {
                    double radial = wrap360(c.value + radial_variation(s_, c.station));
                    course = c.flag ? wrap360(radial + 180) : radial;
                } else {
                    course = st->course_true;
                }
                begin(c.time);
                set("ap/line-lat-deg", st->antenna.lat);
                set("ap/line-lon-deg", st->antenna.lon);
                set("ap/line-crs-deg", course);
                engage("pilot/lateral-ap");
                set("ap/line-captured", 0);
                set("ap/lat-mode", 1);
                set("ap/turn-dir", 0);
                end_event();
                return;
            }
            case CommandKind::kAltitude:
                begin(c.time);
                engage("pilot/vertical-ap");
                set("ap/vert-mode", 0);
                set("ap/alt-ft", c.value);
                set("ap/vs-max-fpm", c.rate);
                if (c.value > ground_.start_elevation_ft) set("ap/flying", 1);
                end_event();
                return;
            case CommandKind::kGlideslope:
                if (!placed(c.station)) return;
                begin(c.time);
                set("ap/gs-lat-deg", st->glideslope.lat);
                set("ap/gs-lon-deg", st->glideslope.lon);
                set("ap/gs-elev-ft", st->glideslope.alt_ft);
                set("ap/gs-tan", std::tan(st->station->glideslope_deg * kPi / 180));
                engage("pilot/vertical-ap");
                set("ap/gs-captured", 0);
                set("ap/vert-mode", 1);
                if (auto it = ground_.of_ils.find(c.station); it != ground_.of_ils.end())
                    set("ap/ground-runway", it->second);
                end_event();
                return;
            default:
                return;  // the cockpit's settings, radios and clicks are panelhost's own
        }
    }

    // Flown by hand, a mode engaged takes its axis from the pilot.
    void engage(const char* axis) {
        if (s_.hand) set(axis, 1);
    }

    const Scenario& s_;
    const JsbsimGround& ground_;
    std::vector<std::pair<std::string, double>>* capture_ = nullptr;
    std::string events_;
    int count_ = 0;
    bool master_ = false, cranking_ = false, key_start_ = false;
    PlacedStation placed_;
};
}  // namespace

std::string jsbsim_number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string jsbsim_init_file(const Scenario& s, const JsbsimGround& ground) {
    std::string out = "<?xml version=\"1.0\"?>\n<initialize name=\"init\">\n";
    out += "  <latitude unit=\"DEG\" type=\"geodetic\">" + num(s.start_lat) + "</latitude>\n";
    out += "  <longitude unit=\"DEG\">" + num(s.start_lon) + "</longitude>\n";
    out += "  <elevation unit=\"FT\">" + num(ground.start_elevation_ft) + "</elevation>\n";
    // In the air the start's elevation is the altitude.
    if (s.airborne_kt > 0)
        out += "  <altitudeMSL unit=\"FT\">" + num(s.start_elevation_ft) + "</altitudeMSL>\n";
    else
        out += "  <altitudeAGL unit=\"FT\">" + num(kRestHeightFt) + "</altitudeAGL>\n";
    out += "  <psi unit=\"DEG\">" + num(wrap360(s.start_heading_mag + s.variation)) + "</psi>\n";
    if (s.airborne_kt > 0) {
        out += "  <vc unit=\"KTS\">" + num(s.airborne_kt) + "</vc>\n";
        if (s.airborne_path_deg != 0 || s.airborne_alpha_deg != 0) {
            out += "  <gamma unit=\"DEG\">" + num(s.airborne_path_deg) + "</gamma>\n";
            out += "  <alpha unit=\"DEG\">" + num(s.airborne_alpha_deg) + "</alpha>\n";
        }
    }
    else
        out += "  <ubody unit=\"FT/SEC\">0</ubody>\n";
    if (s.engine_running || s.airborne_kt > 0) out += "  <running>-1</running>\n";
    out += "</initialize>\n";
    return out;
}

// Each profile a table of the elevation against the distance along its
// runway, reckoned on a plane tangent at the runway's end (good to
// centimetres over the few kilometres it covers); the one in use is the
// model's ground.
std::string jsbsim_ground_system(const JsbsimGround& ground) {
    std::string out =
        "<?xml version=\"1.0\"?>\n<system name=\"panelhost-ground\">\n"
        "  <property value=\"0\">ap/ground-runway</property>\n  <channel name=\"ground\">\n";
    for (std::size_t i = 0; i < ground.profiles.size(); ++i) {
        const GroundProfile& p = ground.profiles[i];
        std::string n = std::to_string(i);
        double rad = kPi / 180;
        out += "    <fcs_function name=\"ap/ground-along-" + n + "-m\">\n      <function><product><value>1852</value><sum>\n" +
               "        <product><difference><property>position/long-gc-deg</property><value>" + num(p.lon) +
               "</value></difference><value>" + num(60 * std::cos(p.lat * rad) * std::sin(p.course_true * rad)) +
               "</value></product>\n" +
               "        <product><difference><property>position/lat-geod-deg</property><value>" + num(p.lat) +
               "</value></difference><value>" + num(60 * std::cos(p.course_true * rad)) + "</value></product>\n" +
               "      </sum></product></function>\n    </fcs_function>\n";
        // Level beyond the outermost points: JSBSim's tables hold their ends.
        out += "    <fcs_function name=\"ap/ground-" + n + "-ft\">\n      <function><table>\n" +
               "        <independentVar lookup=\"row\">ap/ground-along-" + n + "-m</independentVar>\n        <tableData>\n";
        out += "          " + num(p.points.front().first - 1e6) + " " + num(p.points.front().second) + "\n";
        double last = p.points.front().first - 1e6;
        for (const auto& [along, ft] : p.points) {
            if (along <= last) continue;
            out += "          " + num(along) + " " + num(ft) + "\n";
            last = along;
        }
        out += "          " + num(last + 1e6) + " " + num(p.points.back().second) + "\n";
        out += "        </tableData>\n      </table></function>\n    </fcs_function>\n";
    }
    out += "    <switch name=\"ap/ground-ft\">\n      <default value=\"ap/ground-0-ft\"/>\n";
    for (std::size_t i = 1; i < ground.profiles.size(); ++i)
        out += "      <test logic=\"AND\" value=\"ap/ground-" + std::to_string(i) +
               "-ft\">\n        ap/ground-runway EQ " + std::to_string(i) + "\n      </test>\n";
    out += "    </switch>\n";
    // The model's ground is a level plane: moved under rolling wheels it
    // makes them bounce, so it follows the runway only while no wheel
    // touches, and holds where they touched while they roll.
    // In the air it moves toward the runway's at most 5 ft a second, so
    // that a step in the ground (leaving one runway's, taking another's)
    // comes as a slope.
    out += "    <switch name=\"ap/ground-wanted-ft\">\n"
           "      <default value=\"position/terrain-elevation-asl-ft\"/>\n"
           "      <test logic=\"AND\" value=\"ap/ground-ft\">\n"
           "        gear/unit[0]/WOW EQ 0\n        gear/unit[1]/WOW EQ 0\n        gear/unit[2]/WOW EQ 0\n"
           "      </test>\n    </switch>\n"
           "    <actuator name=\"ap/ground-set-ft\">\n      <input>ap/ground-wanted-ft</input>\n"
           "      <rate_limit>5</rate_limit>\n"
           "      <output>position/terrain-elevation-asl-ft</output>\n    </actuator>\n  </channel>\n</system>\n";
    return out;
}

const std::vector<std::string>& jsbsim_state_properties() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Column& c : kColumns) out.emplace_back(c.property);
        return out;
    }();
    return names;
}

std::string jsbsim_output_directive() {
    std::string out = "<?xml version=\"1.0\"?>\n<output name=\"flight.csv\" type=\"CSV\" rate=\"" +
                      num(1 / kStepSeconds) + "\">\n";
    for (const Column& c : kColumns) out += "  <property>" + std::string(c.property) + "</property>\n";
    return out + "</output>\n";
}

std::string jsbsim_script(const Scenario& scenario, const JsbsimGround& ground, double end, int input_port) {
    return ScriptWriter(scenario, ground).write(end, input_port);
}

// The writer keeps the ground it reads, which outlives any caller's.
struct JsbsimSetter::Writer {
    JsbsimGround ground;
    ScriptWriter writer;
    Writer(const Scenario& s, const JsbsimGround& g) : ground(g), writer(s, ground) {}
};

JsbsimSetter::JsbsimSetter(const Scenario& scenario, const JsbsimGround& ground)
    : writer_(std::make_unique<Writer>(scenario, ground)) {}
JsbsimSetter::~JsbsimSetter() = default;

std::vector<std::pair<std::string, double>> JsbsimSetter::sets(const Command& c) {
    return writer_->writer.sets_of(c);
}

std::string jsbsim_script(const Scenario& scenario, double end) {
    return jsbsim_script(scenario, jsbsim_ground(scenario), end);
}

std::vector<JsbsimState> parse_jsbsim_output(const std::string& csv) {
    std::vector<JsbsimState> out;
    std::istringstream in(csv);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {
            header = false;
            continue;
        }
        std::vector<double> v;
        std::size_t pos = 0;
        while (pos <= line.size()) {
            std::size_t comma = line.find(',', pos);
            std::string field =
                line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            char* endp = nullptr;
            double x = std::strtod(field.c_str(), &endp);
            if (endp == field.c_str() || !std::isfinite(x)) break;
            v.push_back(x);
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
        // A line cut short by a process that died is not a step.
        if (v.size() != kColumnCount + 1) break;
        JsbsimState s;
        s.time = v[0];
        for (std::size_t i = 0; i < kColumnCount; ++i) s.*kColumns[i].field = v[i + 1];
        // The rudder the model flies, whoever holds it (the autopilot or,
        // flown by hand, the pilot), right positive as the others count.
        s.rudder = 0.0 - s.rudder;
        out.push_back(s);
    }
    return out;
}

}  // namespace flight
