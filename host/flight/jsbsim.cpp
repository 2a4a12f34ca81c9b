// jsbsim.cpp - see jsbsim.h.
#include "jsbsim.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "jsbsim_files.h"
#include "navdata.h"
#include "timeline.h"

namespace flight {

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr double kKtPerFps = 0.592484;
// The c172p's fuel: both wing tanks nearly full (pounds of avgas).
constexpr double kFuelPerTankLbs = 120.0;
// The throttle cracked open for the start, and JSBSim's height of the
// c172p's reference point standing on its wheels.
constexpr double kRestHeightFt = 4.25;
// Flight commands run this long after the scenario's end, so the last step
// has its row.
constexpr double kRunPastEndS = 1.0;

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
    {"ap/rudder-right", &JsbsimState::rudder},
    {"ap/line-captured", &JsbsimState::line_captured},
    {"ap/gs-captured", &JsbsimState::glideslope_captured},
    {"ap/flaring", &JsbsimState::flaring},
    {"ap/landed", &JsbsimState::landed},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw FlightError("cannot write " + path.string());
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The script: the start, then each flight command as an event at its time
// setting the autopilot's targets.
class ScriptWriter {
public:
    explicit ScriptWriter(const Scenario& s) : s_(s) {}

    std::string write(double end) {
        std::string out = "<?xml version=\"1.0\"?>\n<runscript name=\"panelhost\">\n"
                          "  <use aircraft=\"c172p\" initialize=\"init\"/>\n";
        out += "  <run start=\"0\" end=\"" + num(end) + "\" dt=\"" + num(kStepSeconds / kJsbsimFramesPerStep) + "\">\n";
        out += "    <property value=\"" + num(kFuelPerTankLbs) + "\">propulsion/tank[0]/contents-lbs</property>\n";
        out += "    <property value=\"" + num(kFuelPerTankLbs) + "\">propulsion/tank[1]/contents-lbs</property>\n";
        // The air: the scenario's temperature at the start's elevation as
        // an offset from the standard atmosphere's, its sea-level pressure,
        // its wind (from the true direction given).
        double isa_c = 15 - 0.0019812 * s_.start_elevation_ft;
        double wind_to = (s_.wind_from_true + 180) * kPi / 180;
        double wind_fps = s_.wind_kt / kKtPerFps;
        begin(0);
        set("ap/ground-elev-ft", s_.start_elevation_ft);
        set("ap/hdg-true-deg", wrap360(s_.start_heading_mag + s_.variation));
        set("ap/alt-ft", s_.start_elevation_ft);
        set("atmosphere/delta-T", (s_.temperature_c - isa_c) * 1.8);
        set("atmosphere/P-sl-psf", s_.qnh_inhg * kPsfPerInhg);
        set("atmosphere/wind-north-fps", wind_fps * std::cos(wind_to));
        set("atmosphere/wind-east-fps", wind_fps * std::sin(wind_to));
        end_event();
        for (const Command& c : s_.commands) command(c);
        out += events_;
        out += "  </run>\n</runscript>\n";
        return out;
    }

private:
    void begin(double t) {
        events_ += "    <event name=\"e" + std::to_string(count_++) + "\">\n      <condition>simulation/sim-time-sec ge " +
                   num(t - kStepSeconds / kJsbsimFramesPerStep / 2) + "</condition>\n";
    }
    void set(const std::string& property, double value, double ramp = 0) {
        events_ += "      <set name=\"" + property + "\" value=\"" + num(value) + "\"";
        if (ramp > 0) events_ += " action=\"FG_RAMP\" tc=\"" + num(ramp) + "\"";
        events_ += "/>\n";
    }
    void end_event() { events_ += "    </event>\n"; }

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
            if (!master_ && cranking_) {  // the starter loses its power
                begin(c.time);
                set("propulsion/starter_cmd", 0);
                set("ap/cranking", 0);
                end_event();
            }
            return;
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
        case CommandKind::kRpm:
            begin(c.time);
            set("ap/athr", 0);
            set("ap/rpm", c.value, c.over);
            end_event();
            return;
        case CommandKind::kManifold:
            begin(c.time);
            set("ap/athr", 2);
            set("ap/map-inhg", c.value);
            end_event();
            return;
        case CommandKind::kSpeed:
            begin(c.time);
            set("ap/athr", 1);
            set("ap/speed-rate", c.rate);
            set("ap/speed-kt", c.value);
            end_event();
            return;
        case CommandKind::kHeading:
            begin(c.time);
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
            set("ap/line-captured", 0);
            set("ap/lat-mode", 1);
            set("ap/turn-dir", 0);
            end_event();
            return;
        }
        case CommandKind::kAltitude:
            begin(c.time);
            set("ap/vert-mode", 0);
            set("ap/alt-ft", c.value);
            set("ap/vs-max-fpm", c.rate);
            if (c.value > s_.start_elevation_ft) set("ap/flying", 1);
            end_event();
            return;
        case CommandKind::kGlideslope:
            if (!placed(c.station)) return;
            begin(c.time);
            set("ap/gs-lat-deg", st->glideslope.lat);
            set("ap/gs-lon-deg", st->glideslope.lon);
            set("ap/gs-elev-ft", st->glideslope.alt_ft);
            set("ap/gs-tan", std::tan(st->station->glideslope_deg * kPi / 180));
            set("ap/gs-captured", 0);
            set("ap/vert-mode", 1);
            end_event();
            return;
        default:
            return;  // the cockpit's settings, radios and clicks are panelhost's own
        }
    }

    const Scenario& s_;
    std::string events_;
    int count_ = 0;
    bool master_ = false, cranking_ = false;
    PlacedStation placed_;
};

std::string init_file(const Scenario& s) {
    return "<?xml version=\"1.0\"?>\n<initialize name=\"init\">\n"
           "  <latitude unit=\"DEG\" type=\"geodetic\">" + num(s.start_lat) + "</latitude>\n"
           "  <longitude unit=\"DEG\">" + num(s.start_lon) + "</longitude>\n"
           "  <elevation unit=\"FT\">" + num(s.start_elevation_ft) + "</elevation>\n"
           "  <altitudeAGL unit=\"FT\">" + num(kRestHeightFt) + "</altitudeAGL>\n"
           "  <psi unit=\"DEG\">" + num(wrap360(s.start_heading_mag + s.variation)) + "</psi>\n"
           "  <ubody unit=\"FT/SEC\">0</ubody>\n"
           "</initialize>\n";
}

std::string output_file() {
    std::string out = "<?xml version=\"1.0\"?>\n<output name=\"flight.csv\" type=\"CSV\" rate=\"" +
                      num(1 / kStepSeconds) + "\">\n";
    for (const Column& c : kColumns) out += "  <property>" + std::string(c.property) + "</property>\n";
    return out + "</output>\n";
}

// The model's own file, without the systems that divide by zero at rest
// and with panelhost's two.
std::string aircraft_file(const std::string& installed) {
    std::string out;
    std::istringstream in(installed);
    std::string line;
    while (std::getline(in, line)) {
        bool left_out = false;
        for (const char* name : kLeftOutSystems)
            if (line.find("<system file=\"" + std::string(name) + "\"") != std::string::npos) left_out = true;
        if (left_out) continue;
        if (line.find("</fdm_config>") != std::string::npos)
            out += "    <system file=\"panelhost-simulator-properties\"/>\n    <system file=\"panelhost-autopilot\"/>\n";
        out += line + "\n";
    }
    return out;
}

// A fresh folder for the run tree, removed when done.
struct RunTree {
    fs::path root;
    RunTree() {
        std::string pattern = (fs::temp_directory_path() / "panelhost-jsbsim-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw FlightError("cannot make a folder for the flight model's run");
        root = pattern;
    }
    ~RunTree() {
        // PANELHOST_KEEP_RUN_TREE keeps it, to look into the model's run.
        if (const char* keep = std::getenv("PANELHOST_KEEP_RUN_TREE"); keep != nullptr && *keep != '\0') {
            std::fprintf(stderr, "panelhost: the flight model's run tree is kept in %s\n", root.c_str());
            return;
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void build_run_tree(const fs::path& root, const Scenario& s, double end) {
    fs::path installed = fs::path(flightgear_root()) / "Aircraft" / "c172p";
    if (!fs::exists(installed / "c172p.xml"))
        throw FlightError("the c172p's flight model is not installed at " + installed.string() +
                          ": install FlightGear's data with 'apt-get install --no-install-recommends flightgear' "
                          "(or tools/install-deps.sh)");
    fs::path aircraft = root / "aircraft" / "c172p";
    fs::create_directories(aircraft / "Systems");
    fs::create_symlink(installed / "Engines", aircraft / "Engines");
    for (const auto& entry : fs::directory_iterator(installed / "Systems"))
        if (entry.path().extension() == ".xml") fs::create_symlink(entry.path(), aircraft / "Systems" / entry.path().filename());
    write_text(aircraft / "c172p.xml", aircraft_file(read_text(installed / "c172p.xml")));
    write_text(aircraft / "Systems" / "panelhost-simulator-properties.xml", std::string(jsbsim_simulator_properties_xml()));
    write_text(aircraft / "Systems" / "panelhost-autopilot.xml", std::string(jsbsim_autopilot_xml()));
    write_text(aircraft / "init.xml", init_file(s));
    write_text(root / "script.xml", jsbsim_script(s, end));
    write_text(root / "output.xml", output_file());
}

std::string program() {
    const char* env = std::getenv("PANELHOST_JSBSIM");
    return env != nullptr && *env != '\0' ? env : kJsbsimProgram;
}

std::string last_lines(const std::string& text, int n) {
    std::size_t at = text.size();
    while (n-- > 0 && at > 0) at = text.rfind('\n', at - 1 == std::string::npos ? 0 : at - 1);
    return text.substr(at == std::string::npos ? 0 : at);
}

std::string at_time(const std::vector<JsbsimState>& states) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "at %.2f s of the flight", states.empty() ? 0.0 : states.back().time);
    return buf;
}

// Runs JSBSim on the tree to the end; returns its output.
std::vector<JsbsimState> run(const fs::path& root, double end, double stall_seconds) {
    std::string prog = program();
    if (access(prog.c_str(), X_OK) != 0)
        throw FlightError("the flight model " + prog +
                          " is not installed: install it with 'apt-get install --no-install-recommends flightgear' "
                          "(or tools/install-deps.sh)");
    fs::path log = root / "jsbsim.log", csv = root / "flight.csv";
    std::vector<std::string> args = {prog, "--root=" + root.string(), "--script=script.xml",
                                     "--logdirectivefile=" + (root / "output.xml").string(), "--nohighlight"};
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are made.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = {"JSBSIM_DEBUG=0"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "JSBSIM_DEBUG=", 13) != 0) env_strings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string log_path = log.string();
    pid_t pid = fork();
    if (pid < 0) throw FlightError("cannot start the flight model: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // A watchdog, not a clock for the flight: JSBSim steps on its own
    // frames; panelhost only notices when its output stops growing.
    using Clock = std::chrono::steady_clock;
    Clock::time_point last_growth = Clock::now();
    std::uintmax_t last_size = 0;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        std::error_code ec;
        std::uintmax_t size = fs::file_size(csv, ec);
        if (!ec && size != last_size) {
            last_size = size;
            last_growth = Clock::now();
        }
        if (std::chrono::duration<double>(Clock::now() - last_growth).count() > stall_seconds) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            auto states = parse_jsbsim_output(read_text(csv));
            throw FlightError("the flight model stalled " + at_time(states) + ": no output for " +
                              num(stall_seconds) + " s, so it was stopped");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto states = parse_jsbsim_output(read_text(csv));
    bool complete = !states.empty() && states.back().time >= end - kRunPastEndS;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && complete) return states;
    std::string how = WIFSIGNALED(status) ? "was killed by signal " + std::to_string(WTERMSIG(status)) +
                                                (WTERMSIG(status) == SIGFPE ? " (a floating-point trap, status 136)" : "")
                      : WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                          : "stopped";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) how = "could not be started";
    throw FlightError("the flight model (" + prog + ") " + how + " " + at_time(states) + "; its last words:" +
                      last_lines(read_text(log), 4));
}

}  // namespace

std::string jsbsim_script(const Scenario& scenario, double end) { return ScriptWriter(scenario).write(end); }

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
            std::string field = line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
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
        out.push_back(s);
    }
    return out;
}

JsbsimAircraft::JsbsimAircraft(const Scenario& s, double stall_seconds) : Aircraft(s) {
    RunTree tree;
    double end = s.end + kRunPastEndS;
    build_run_tree(tree.root, s, end);
    states_ = run(tree.root, end, stall_seconds);
    s_ = states_.front();
}

void JsbsimAircraft::command(const Command& c, double) {
    // The flight commands are in the script already; the electrics are
    // panelhost's.
    if (c.kind == CommandKind::kMaster) master_ = c.flag;
    if (c.kind == CommandKind::kStarter) starter_ = c.flag;
    // For the log: what a capture captures.
    if (c.kind == CommandKind::kTrack) line_ = "radial " + num(std::round(c.value)) + " of " + c.station;
    if (c.kind == CommandKind::kLocalizer) line_ = "localizer " + c.station;
    if (c.kind == CommandKind::kGlideslope) glideslope_ = "glideslope " + c.station;
}

void JsbsimAircraft::step(double now, double dt) {
    now_ = now;
    std::size_t i = static_cast<std::size_t>(std::lround(now / kStepSeconds));
    if (i >= states_.size()) throw FlightError("the flight model's output ends before " + num(now) + " s");
    JsbsimState before = s_;
    s_ = states_[i];
    if (!before.line_captured && s_.line_captured) note(now, line_ + " captured");
    if (!before.glideslope_captured && s_.glideslope_captured) note(now, glideslope_ + " captured");
    if (!before.flaring && s_.flaring) note(now, "flare");
    if (before.on_ground && !s_.on_ground && !airborne_once_ && s_.agl_ft > 1) {
        airborne_once_ = true;
        note(now, "lift-off");
    }
    if (!before.landed && s_.landed) note(now, "touchdown");
    double volts = !master_ ? 0 : starter_ ? kCrankingVolts : s_.rpm >= kAlternatorRpm ? kAlternatorVolts : kBatteryVolts;
    volts_ += (volts - volts_) * (1 - std::exp(-dt / 0.5));
}

double JsbsimAircraft::ground_speed_kt() const { return std::hypot(s_.north_fps, s_.east_fps) * kKtPerFps; }

double JsbsimAircraft::track_true() const {
    return ground_speed_kt() > 0.5 ? wrap360(std::atan2(s_.east_fps, s_.north_fps) * 180 / kPi) : heading_true();
}

double JsbsimAircraft::ball() const {
    // The ball lies opposite the sideways force, over the vertical one.
    double vertical = std::fabs(s_.normal_g) > 0.2 ? std::fabs(s_.normal_g) : 0.2;
    return std::clamp(-s_.side_g / vertical / kBallFullScaleG, -1.0, 1.0);
}

double JsbsimAircraft::static_pressure_inhg() const { return s_.static_psf / kPsfPerInhg; }

std::vector<std::pair<std::string, double>> JsbsimAircraft::model_state() const {
    return {{"latitude (deg)", s_.lat},          {"longitude (deg)", s_.lon},
            {"altitude (ft)", s_.alt_ft},        {"height (ft)", s_.agl_ft},
            {"roll (deg)", s_.roll_deg},         {"pitch (deg)", s_.pitch_deg},
            {"heading true (deg)", s_.heading_true}, {"calibrated airspeed (kt)", s_.cas_kt},
            {"true airspeed (kt)", s_.tas_kt},   {"vertical speed (ft/min)", s_.vertical_fpm},
            {"north (ft/s)", s_.north_fps},      {"east (ft/s)", s_.east_fps},
            {"heading rate (deg/s)", s_.turn_deg_s}, {"side force (g)", s_.side_g},
            {"static pressure (psf)", s_.static_psf}, {"temperature (R)", s_.temperature_r},
            {"pressure altitude (ft)", s_.pressure_altitude_ft},
            {"engine (rpm)", s_.rpm},            {"manifold (inHg)", s_.manifold_inhg},
            {"fuel flow (gal/h)", s_.fuel_flow_gph}, {"on ground", s_.on_ground},
            {"throttle", s_.throttle},           {"elevator", s_.elevator},
            {"aileron", s_.aileron},             {"rudder", s_.rudder}};
}

}  // namespace flight
