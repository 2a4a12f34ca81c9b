// The c172p flown by the flight model (JSBSim, as FlightGear's package
// installs it): a minute from engine start through take-off into a
// climbing turn. The gauges' variables must agree with the model's own
// state; two runs must give the same numbers; a flight model that dies or
// is missing must end the flight with an error naming the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "flight_log.h"
#include "hand_start.h"
#include "host.h"
#include "instruments.h"
#include "jsbsim.h"
#include "jsbsim_fixture.h"
#include "nav.h"
#include "navdata.h"
#include "options.h"
#include "protocol.h"
#include "session.h"
#include "scenario.h"
#include "timeline.h"

namespace {

namespace fs = std::filesystem;

using jsbsim_fixture::slurp;

// The take-off, then a climbing turn to the north.
const std::string kMinute = std::string(jsbsim_fixture::kMontereyTakeOff) + "at 38 heading 020 right\nat 60 end\n";

struct Step {
    double t;
    double ias_var, vs_var, turn_var, altitude_var, rpm_var, manifold_var, ball_var;
    flight::JsbsimState model;
};

std::vector<Step> fly(const flight::Scenario& s, const std::string& csv = "") {
    host::Host host;
    flight::Timeline t(host, nullptr, s);
    std::unique_ptr<flight::FlightLog> log;
    if (!csv.empty()) log = std::make_unique<flight::FlightLog>(csv);
    std::vector<Step> steps;
    t.on_step([&](const flight::Timeline& tl) {
        const auto& v = host.variables();
        auto* model = dynamic_cast<const flight::JsbsimAircraft*>(&tl.aircraft());
        steps.push_back({tl.time(), v.number(flight::token::kAirspeed),
                         v.number(flight::token::kVerticalSpeed), v.number(flight::token::kTurnRate),
                         v.number(flight::token::kAltitude), v.number(flight::token::kRpm),
                         v.number(flight::token::kManifold), v.number(flight::token::kBall), model->state()});
        if (log) log->row(tl, v);
    });
    t.advance_to(s.end);
    if (log) log->finish();
    return steps;
}

TEST(JsbsimFlight, AMinuteAgreesWithTheModelAndRepeatsExactly) {
    flight::Scenario s = flight::parse_scenario(kMinute, "minute.scenario");
    fs::path dir = fs::temp_directory_path() / ("panelhost-minute-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<Step> steps = fly(s, (dir / "a.csv").string());
    fly(s, (dir / "b.csv").string());
    std::string a = slurp((dir / "a.csv").string()), b = slurp((dir / "b.csv").string());
    fs::remove_all(dir);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "two runs of one scenario wrote different flight.csv files";

    ASSERT_GE(steps.size(), 1000u);
    // It flew: off the ground, climbing, turning.
    EXPECT_GT(steps.back().model.agl_ft, 150);
    double dt = flight::kStepSeconds;
    double turn_square = 0, vs_square = 0;
    double worst_vs = 0, worst_turn = 0, worst_altitude = 0, worst_ias = 0, worst_engine = 0;
    int airborne = 0, turning = 0;
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) {
        const Step& p = steps[i - 1];
        const Step& n = steps[i + 1];
        const Step& x = steps[i];
        worst_ias = std::max(worst_ias, std::fabs(x.ias_var - x.model.cas_kt));
        worst_engine = std::max({worst_engine, std::fabs(x.rpm_var - x.model.rpm),
                                 std::fabs(x.manifold_var / flight::kPsfPerInhg - x.model.manifold_inhg)});
        // The altimeter at 29.92 against the model's pressure altitude.
        worst_altitude = std::max(worst_altitude, std::fabs(x.altitude_var - x.model.pressure_altitude_ft));
        if (x.model.on_ground || p.model.on_ground || n.model.on_ground) continue;
        ++airborne;
        // The vertical speed against the altitude's rate of change.
        double climb = (n.model.alt_ft - p.model.alt_ft) / (2 * dt) * 60;
        double vs_off = x.vs_var / flight::kVerticalSpeedPerFpm - climb;
        worst_vs = std::max(worst_vs, std::fabs(vs_off));
        vs_square += vs_off * vs_off;
        // The turn rate against the heading's rate of change.
        double heading_rate = std::remainder(n.model.heading_true - p.model.heading_true, 360.0) / (2 * dt);
        double turn = x.turn_var / flight::kTurnPerStandardRate * flight::kStandardRateDegPerS;
        if (std::fabs(heading_rate) > 1) ++turning;
        worst_turn = std::max(worst_turn, std::fabs(turn - heading_rate));
        turn_square += (turn - heading_rate) * (turn - heading_rate);
    }
    EXPECT_GT(airborne, 300);
    EXPECT_GT(turning, 50);
    EXPECT_LT(worst_ias, 1e-9);
    EXPECT_LT(worst_engine, 1e-9);
    // Likewise the climb over two steps as the wheels leave the ground.
    double vs_rms = std::sqrt(vs_square / airborne);
    EXPECT_LT(worst_vs, 30.0) << "ft/min";
    EXPECT_LT(vs_rms, 3.0) << "ft/min";
    // The rate over two steps lags a sudden roll a little: the worst step
    // may differ by a twelfth of a standard rate, the whole minute far less.
    double turn_rms = std::sqrt(turn_square / airborne);
    EXPECT_LT(worst_turn, 0.25) << "degrees per second";
    EXPECT_LT(turn_rms, 0.03) << "degrees per second";
    EXPECT_LT(worst_altitude, 5.0) << "ft";
    std::printf("agreement over %d airborne steps: vertical speed %.2f ft/min (rms %.2f), turn rate %.4f deg/s "
                "(rms %.4f), altimeter %.2f ft\n",
                airborne, worst_vs, vs_rms, worst_turn, turn_rms, worst_altitude);
}

// flight.csv as a table: its columns by name.
struct Csv {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    std::size_t col(const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

Csv read_csv(const std::string& text) {
    Csv out;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::stringstream header(line);
    for (std::string cell; std::getline(header, cell, ',');)
        out.names.push_back(cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : cell);
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            row.push_back(cell.empty() ? std::nan("") : std::strtod(cell.c_str(), nullptr));
        out.rows.push_back(row);
    }
    return out;
}

// A shipped flight with the flight model, checked phase by phase on
// flight.csv against what the handbook asks, with the flight model's own
// wheels as the judge of what touched the ground: engine start, take-off,
// a Vy climb, turns, an ILS down to a landing on the runway's centreline.
struct Landed {
    Csv f;
    std::size_t touchdown = 0;
};

Landed fly_to_a_landing(const std::string& scenario, const std::string& ils, double min_rows) {
    flight::Scenario s = flight::read_scenario(scenario);
    fs::path dir = fs::temp_directory_path() / ("panelhost-landing-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<flight::Moment> log;
    {
        host::Host host;
        flight::Timeline t(host, nullptr, s);
        flight::FlightLog csv((dir / "flight.csv").string());
        t.on_step([&](const flight::Timeline& tl) { csv.row(tl, host.variables()); });
        t.advance_to(s.end);
        csv.finish();
        log = t.log();
    }
    Landed out;
    Csv& f = out.f;
    f = read_csv(slurp((dir / "flight.csv").string()));
    fs::remove_all(dir);
    EXPECT_GT(static_cast<double>(f.rows.size()), min_rows);
    if (f.rows.size() < 1000) return out;
    const std::size_t time = f.col("time (s)"), ias = f.col("61 airspeed (kt)"), rpm = f.col("390 engine (rpm)"),
                      ball = f.col("69 ball (115 full scale)"), turn = f.col("70 turn (546 a standard rate)"),
                      nose = f.col("model nose wheel on ground"), left = f.col("model left wheel on ground"),
                      right = f.col("model right wheel on ground"), height = f.col("model height (ft)"),
                      altitude = f.col("model altitude (ft)"), throttle = f.col("model throttle"),
                      gs_received = f.col("44 NAV1 glideslope received"), speed = f.col("ground speed (kt)"),
                      lat = f.col("latitude (deg)"), lon = f.col("longitude (deg)");
    auto off_ground = [&](const std::vector<double>& r) { return r[nose] == 0 && r[left] == 0 && r[right] == 0; };

    // The take-off: the nose wheel rises at 55 kt, then the main wheels
    // leave; none of them touches again until the landing.
    std::size_t rotation = 0, lift_off = 0, touchdown = 0;
    for (std::size_t i = 0; i < f.rows.size() && lift_off == 0; ++i) {
        if (rotation == 0 && f.rows[i][time] > 10 && f.rows[i][nose] == 0) rotation = i;
        if (rotation != 0 && off_ground(f.rows[i])) lift_off = i;
    }
    EXPECT_NE(lift_off, 0u);
    if (lift_off == 0) return out;
    EXPECT_NEAR(f.rows[rotation][ias], 55, 2.5) << "rotation at " << f.rows[rotation][time] << " s";
    EXPECT_LT(rotation, lift_off) << "the nose wheel leaves the ground first";
    for (std::size_t i = rotation; i < lift_off; ++i)
        if (f.rows[i][nose] != 0) {
            ADD_FAILURE() << "the nose wheel came down again at " << f.rows[i][time] << " s, before the lift-off";
            break;
        }
    for (std::size_t i = lift_off; i < f.rows.size() && touchdown == 0; ++i)
        if (!off_ground(f.rows[i])) touchdown = i;
    EXPECT_NE(touchdown, 0u) << "no landing";
    if (touchdown == 0) return out;
    out.touchdown = touchdown;
    EXPECT_GT(f.rows[touchdown][time], 600) << "the wheels touched again at " << f.rows[touchdown][time] << " s";

    // The climb at full throttle, from 500 ft above the ground to 200 ft
    // below the altitude asked for: at Vy, 74 kt.
    double climb_top = 0;
    for (const auto& r : f.rows) climb_top = std::max(climb_top, r[altitude]);
    int climbing = 0;
    for (std::size_t i = lift_off; i < touchdown; ++i) {
        const auto& r = f.rows[i];
        if (r[height] < 500 || r[altitude] > climb_top - 200 || r[throttle] < 0.99) continue;
        if (r[time] > f.rows[lift_off][time] + 400) break;
        ++climbing;
        EXPECT_NEAR(r[ias], 74, 2.5) << "climbing at " << r[time] << " s";
    }
    EXPECT_GT(climbing, 18 * 60);

    // Never beyond the redline; in the air, the ball near the middle and the
    // turn needle near a standard rate, rolling into and out of every turn
    // (and capturing the localizer) without swinging past it.
    double worst_ball = 0, worst_turn = 0, worst_rpm = 0;
    for (const auto& r : f.rows) {
        worst_rpm = std::max(worst_rpm, r[rpm]);
        if (r[height] < 50) continue;
        worst_ball = std::max(worst_ball, std::fabs(r[ball]) / flight::kBallFullScale);
        worst_turn = std::max(worst_turn, std::fabs(r[turn]) / flight::kTurnPerStandardRate);
    }
    EXPECT_LE(worst_rpm, 2700);
    EXPECT_LT(worst_ball, 0.1) << "of the tube's half";
    EXPECT_LT(worst_turn, 1.25) << "standard rates";
    std::printf("%s: ball %.3f of its half, turn %.3f standard rates, rpm %.0f at most\n", scenario.c_str(),
                worst_ball, worst_turn, worst_rpm);

    // The landing: main wheels first near 55 kt, on the centreline, the
    // nose held off, then lowered; stopped before the end.
    const auto& td = f.rows[touchdown];
    EXPECT_EQ(td[nose], 0) << "nose wheel first at " << td[time] << " s";
    EXPECT_NEAR(td[ias], 55, 4) << "touchdown at " << td[time] << " s";
    const flight::PlacedStation placed = flight::place(*s.find(ils), s.variation);
    flight::CourseLine line = flight::course_line(placed.antenna, flight::wrap360(placed.course_true + 180), true,
                                                  {td[lat], td[lon], td[altitude]});
    // Within the middle of the runway.
    EXPECT_LT(std::fabs(line.cross_track_nm) * flight::kMetresPerNm, 10.0) << "metres off the centreline";
    std::size_t nose_down = touchdown;
    while (nose_down < f.rows.size() && f.rows[nose_down][nose] == 0) ++nose_down;
    EXPECT_LT(nose_down, f.rows.size());
    if (nose_down < f.rows.size()) {
        EXPECT_GT(f.rows[nose_down][time] - td[time], 3) << "the nose held off";
    }
    EXPECT_LT(f.rows.back()[speed], 1) << "kt at the end";

    // The glideslope, captured after the localizer, is received all the way
    // down to the flare (past the antenna's abeam point, in the flare's
    // float over the runway, a glideslope has nothing more to give).
    double localizer_at = -1, glideslope_at = -1;
    for (const auto& m : log) {
        if (m.text == "localizer " + ils + " captured") localizer_at = m.time;
        if (m.text == "glideslope " + ils + " captured") glideslope_at = m.time;
    }
    EXPECT_GE(localizer_at, 0);
    EXPECT_GT(glideslope_at, localizer_at);
    for (const auto& r : f.rows) {
        if (r[time] < glideslope_at || r[time] > td[time] || r[height] < 25) continue;
        EXPECT_EQ(r[gs_received], 1) << "the glideslope flagged at " << r[time] << " s, " << r[height] << " ft up";
        if (r[gs_received] != 1) break;
    }
    return out;
}

TEST(JsbsimFlight, MontereyIsFlownAsTheHandbookSays) {
    Landed l = fly_to_a_landing(SOURCE_DIR "/scenarios/kmry-ils10r.scenario", "IMRY", 17000);
    ASSERT_NE(l.touchdown, 0u);
    // The ground: 28L's end at its elevation, 10R's touchdown zone at its
    // own, between the 10R end's localizer (127 ft) and 28L's (246 ft).
    const std::size_t ground = l.f.col("model ground (ft)");
    EXPECT_NEAR(l.f.rows.front()[ground], 242, 5);
    EXPECT_GT(l.f.rows[l.touchdown][ground], 150);
    EXPECT_LT(l.f.rows[l.touchdown][ground], 190);
}

// Another airport, written from the data alone, with a crosswind: Oakland's
// 29 to San Francisco's ILS 28L.
TEST(JsbsimFlight, OaklandToSanFranciscoIsFlownAsTheHandbookSays) {
    Landed l = fly_to_a_landing(SOURCE_DIR "/scenarios/koak-ils28l-ksfo.scenario", "ISFO", 18000);
    ASSERT_NE(l.touchdown, 0u);
    // San Francisco's 28L touchdown zone stands a few feet above the bay.
    const std::size_t ground = l.f.col("model ground (ft)");
    EXPECT_LT(l.f.rows[l.touchdown][ground], 20);
}

// A stand-in for JSBSim that writes a few steps and then dies as a
// floating-point trap ends the real one, or never ends.
fs::path fake_program(const std::string& name, const std::string& after) {
    fs::path p = fs::temp_directory_path() / (name + std::to_string(::getpid()) + ".sh");
    std::ofstream out(p);
    std::string row = "0";
    for (int i = 0; i < 34; ++i) row += ",1";
    out << "#!/bin/sh\nfor a in \"$@\"; do case $a in --root=*) root=${a#--root=};; esac; done\n"
        << "echo time > \"$root/flight.csv\"\n"
        << "for t in 0 0.0555556 0.111111 12.5; do echo \"$t" << row.substr(1)
        << "\" >> \"$root/flight.csv\"; done\n"
        << "echo 'the last words' >&2\n"
        << after << "\n";
    out.close();
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

TEST(JsbsimFlight, AFlightModelThatDiesOrIsMissingEndsTheFlightWithTheTime) {
    flight::Scenario s = flight::parse_scenario(kMinute, "minute.scenario");
    fs::path dies = fake_program("panelhost-dies-", "kill -FPE $$");
    fs::path stalls = fake_program("panelhost-stalls-", "exec sleep 30");
    struct Case {
        std::string program;
        std::vector<std::string> words;
    } cases[] = {
        {dies.string(), {"floating-point trap", "136", "at 12.50 s", "the last words"}},
        {stalls.string(), {"stalled at 12.50 s", "no output for 0.5 s"}},
        {"/nonexistent/JSBSim", {"not installed", "apt-get install --no-install-recommends flightgear"}},
    };
    for (const Case& c : cases) {
        setenv("PANELHOST_JSBSIM", c.program.c_str(), 1);
        try {
            flight::JsbsimAircraft a(s, 0.5);
            ADD_FAILURE() << c.program << ": no error";
        } catch (const flight::FlightError& e) {
            for (const std::string& w : c.words)
                EXPECT_NE(std::string(e.what()).find(w), std::string::npos) << e.what();
        }
    }
    unsetenv("PANELHOST_JSBSIM");
    fs::remove(dies);
    fs::remove(stalls);
}

// The live page's session on the flight model: it is shown as soon as the
// model wrote its first step, while the model flies on; a seek past where
// the model failed leaves the flight where it was and says why, and seeks
// within what it flew go on working.
TEST(JsbsimFlight, TheLivePageShowsTheFlightWhileTheModelFliesAndKeepsItWhenTheModelFails) {
    fs::path scenario = fs::temp_directory_path() / ("panelhost-minute-" + std::to_string(::getpid()) + ".scenario");
    std::ofstream(scenario) << kMinute;
    fs::path slow = fake_program("panelhost-slow-", "exec sleep 60");
    fs::path dies = fake_program("panelhost-dies-", "kill -FPE $$");
    app::Options o;
    o.modules = {GAUGE_DIR};
    o.resources = RESOURCES_DIR;
    o.panel = SOURCE_DIR "/panels/default/panel.cfg";
    o.scenario = scenario.string();
    serve::Request seek;
    seek.verb = serve::Verb::kSeek;
    // A model that has written four steps and flies on (slowly): the
    // session starts, and plays what was written.
    setenv("PANELHOST_JSBSIM", slow.c_str(), 1);
    {
        std::optional<serve::Session> s;
        EXPECT_NO_THROW(s.emplace(o));
        if (s) {
            seek.value = 0.1;
            EXPECT_EQ(s->apply(seek), "");
            EXPECT_DOUBLE_EQ(s->time(), 0.1);
        }
    }
    setenv("PANELHOST_JSBSIM", dies.c_str(), 1);
    {
        serve::Session s(o);
        seek.value = 0.1;
        EXPECT_EQ(s.apply(seek), "");
        seek.value = 30;
        std::string reply = s.apply(seek);
        for (const char* w : {"0:30", "floating-point trap", "stays where it was"})
            EXPECT_NE(reply.find(w), std::string::npos) << reply;
        EXPECT_DOUBLE_EQ(s.time(), 0.1);
        seek.value = 0.05;
        EXPECT_EQ(s.apply(seek), "");
        EXPECT_DOUBLE_EQ(s.time(), 0.05);
    }
    unsetenv("PANELHOST_JSBSIM");
    fs::remove(slow);
    fs::remove(dies);
    fs::remove(scenario);
}

// The script: the scenario's flight commands at their times, nothing of
// the cockpit's own settings.
TEST(JsbsimFlight, TheScriptCarriesTheFlightCommands) {
    flight::Scenario s = flight::parse_scenario(kMinute, "minute.scenario");
    std::string script = flight::jsbsim_script(s, 61);
    for (const char* want :
         {"<use aircraft=\"c172p\" initialize=\"init\"/>", "name=\"propulsion/starter_cmd\" value=\"1\"",
          "name=\"ap/rpm\" value=\"2700\" action=\"FG_RAMP\" tc=\"3\"", "name=\"ap/alt-ft\" value=\"1500\"",
          "name=\"ap/hdg-true-deg\" value=\"34\"", "name=\"ap/turn-dir\" value=\"1\""})
        EXPECT_NE(script.find(want), std::string::npos) << want;
    EXPECT_EQ(script.find("altimeter"), std::string::npos);
}

// A cut-off last line (a process that died while writing) is not a step.
TEST(JsbsimFlight, OutputEndsAtTheLastWholeLine) {
    std::string row = "0.5";
    for (int i = 0; i < 34; ++i) row += "," + std::to_string(i);
    auto states = flight::parse_jsbsim_output("Time,...\n" + row + "\n" + row.substr(0, 20) + "\n");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].time, 0.5);
    EXPECT_EQ(states[0].lat, 0);
    EXPECT_EQ(states[0].landed, 29);
}

// serve --fly c172p --from IMRY:8 starts trimmed on Monterey's ILS 10R:
// hands off, the c172p holds the approach speed, the glideslope and the
// localizer, the wings level, for its first half minute.
TEST(JsbsimFlight, AnApproachStartFliesHandsOff) {
    std::string text = flight::hand_start_scenario("c172p", "IMRY:8", false) + "at 30 end\n";
    flight::Scenario s = flight::parse_scenario(text, "approach.scenario");
    flight::resolve_stations(s, flight::installed_nav_data());
    fs::path csv = fs::temp_directory_path() / ("panelhost-approach-" + std::to_string(::getpid()) + ".csv");
    fly(s, csv.string());
    Csv f = read_csv(slurp(csv));
    fs::remove(csv);
    ASSERT_GT(f.rows.size(), 500u);
    std::size_t cas = f.col("model calibrated airspeed (kt)"), vs = f.col("model vertical speed (ft/min)"),
                roll = f.col("model roll (deg)"), gs = f.col("850 NAV1 glideslope (1 full scale)"),
                loc = f.col("849 NAV1 deviation (1 full scale)");
    double mean_vs = 0;
    for (std::size_t i = 1; i < f.rows.size(); ++i) {
        const std::vector<double>& r = f.rows[i];
        SCOPED_TRACE("at " + std::to_string(r[0]) + " s");
        EXPECT_NEAR(r[cas], flight::kApproachKt, 3);
        EXPECT_LT(std::fabs(r[roll]), 5);
        // Received from the first step on; a fifth of full scale is a
        // seventh of a degree off the path.
        EXPECT_LT(std::fabs(r[gs]), 0.2);
        EXPECT_LT(std::fabs(r[loc]), 0.2);
        mean_vs += r[vs] / static_cast<double>(f.rows.size() - 1);
    }
    // 3 degrees at 70 kt over the ground: 380 ft/min down.
    EXPECT_NEAR(mean_vs, -380, 80);
}

// serve --fly c172p --from KMRY:28L --cold: the engine stopped, the master
// off, the key off, the mixture at idle cut-off. The pilot's switches alone
// start it (master on, mixture rich, the throttle cracked, the key held at
// start and let go to both), and the key or the mixture stops it; without
// the mixture the starter turns it but it never fires, without the master
// the starter does not turn.
TEST(JsbsimFlight, ACold172StartsByTheSwitchesAlone) {
    const std::string cold = flight::hand_start_scenario("c172p", "KMRY:28L", true);
    ASSERT_EQ(cold.find("engine running"), std::string::npos);
    struct Case {
        const char* name;
        const char* commands;
        double started_by;  // seconds: running (above 500 rpm) from then to stopped_at, or never
        double stopped_at;  // seconds: below kRunningRpm from then on, 0 to skip
        double cranked_rpm;  // at least this at 4 s, while the key is held at start (0: at most 5)
    } cases[] = {
        {"the whole start, then the key off",
         "at 1 master on ; control mixture 1 ; control throttle 0.1\nat 2 magnetos start\nat 5 magnetos both\n"
         "at 14 magnetos off\n",
         9, 20, 50},
        {"the whole start, then the mixture to idle cut-off",
         "at 1 master on ; control mixture 1 ; control throttle 0.1\nat 2 magnetos start\nat 5 magnetos both\n"
         "at 14 control mixture 0\n",
         9, 20, 50},
        {"no mixture: cranked, never fires", "at 1 master on ; control throttle 0.1\nat 2 magnetos start\nat 5 magnetos both\n",
         0, 0, 50},
        {"no master: the starter does not turn", "at 1 control mixture 1 ; control throttle 0.1\nat 2 magnetos start\nat 5 magnetos both\n",
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flight::Scenario s = flight::parse_scenario(cold + c.commands + "at 24 end\n", "cold.scenario");
        flight::resolve_stations(s, flight::installed_nav_data());
        std::vector<Step> steps = fly(s);
        ASSERT_FALSE(steps.empty());
        auto rpm_at = [&](double t) {
            for (const Step& st : steps)
                if (st.t >= t - 1e-9) return st.model.rpm;
            return steps.back().model.rpm;
        };
        EXPECT_LT(rpm_at(1), 1) << "standing still before the switches";
        if (c.cranked_rpm > 0)
            EXPECT_GT(rpm_at(4), c.cranked_rpm);
        else
            EXPECT_LT(rpm_at(4), 5);
        double lowest_running = 1e9, highest_after = 0;
        for (const Step& st : steps) {
            if (c.started_by > 0 && st.t >= c.started_by && st.t < 14) lowest_running = std::min(lowest_running, st.model.rpm);
            if (st.t >= (c.stopped_at > 0 ? c.stopped_at : 7)) highest_after = std::max(highest_after, st.model.rpm);
        }
        if (c.started_by > 0) {
            std::printf("%s: %.0f rpm cranking, idling at %.0f-%.0f rpm\n", c.name, rpm_at(4), lowest_running,
                        rpm_at(13.9));
            EXPECT_GT(lowest_running, 500) << "running on its own, the starter let go at 5 s";
            EXPECT_LT(lowest_running, 1500) << "at idle, the throttle cracked";
        }
        EXPECT_LT(highest_after, flight::JsbsimAircraft::kRunningRpm) << (c.started_by > 0 ? "stopped" : "never ran");
    }
}

// Flown by hand: the model stepped by panelhost takes the pilot's controls
// at the steps they come. Full throttle and back pressure take the c172p
// off; the same controls given live (added to the timeline as a page
// gives them) fly the same flight as the scenario that lists them, byte
// for byte; a scenario that is not flown by hand refuses them.
TEST(JsbsimFlight, AFlightFlownByHandTakesTheControlsAtTheirSteps) {
    constexpr const char* kHand = R"(panelhost-scenario 1
aircraft c172p
hand
engine running
variation 14
start 36.58306 -121.83275 242 279.6
at 0 master on
at 4 control throttle 1
at 18 control elevator -0.25
at 24 control elevator -0.1 ; control flaps 0.333
at 32 control rudder 0.2 ; control aileron -0.05
at 34 end
)";
    flight::Scenario s = flight::parse_scenario(kHand, "hand.scenario");
    std::string id = std::to_string(::getpid());
    std::string a_csv = (fs::temp_directory_path() / ("panelhost-hand-a-" + id + ".csv")).string();
    std::string b_csv = (fs::temp_directory_path() / ("panelhost-hand-b-" + id + ".csv")).string();
    auto a = fly(s, a_csv);
    ASSERT_FALSE(a.empty());
    const Step& end = a.back();
    EXPECT_GT(end.model.rpm, 2000);
    EXPECT_GT(end.model.cas_kt, 50);
    EXPECT_GT(end.model.agl_ft, 30) << "the back pressure lifts it off";
    EXPECT_EQ(end.model.on_ground, 0);
    // The controls the model flies are the pilot's, as flight.csv shows.
    EXPECT_DOUBLE_EQ(end.model.rudder, 0.2);
    EXPECT_DOUBLE_EQ(end.model.aileron, -0.05);
    // At the start the model's gear settles onto the ground: a sideways
    // jolt of a step or two that would throw a bare ball past half its
    // tube; the ball, in its liquid, barely moves.
    double jolt = 0, ball = 0;
    for (const Step& st : a) {
        if (st.t > 1) break;
        jolt = std::max(jolt, std::fabs(st.model.side_g / st.model.normal_g));
        ball = std::max(ball, std::fabs(st.ball_var) / flight::kBallFullScale);
    }
    std::printf("the first second: sideways jolt %.2f g, ball %.2f of its tube's half\n", jolt, ball);
    EXPECT_GT(jolt / flight::kBallFullScaleG, 0.5);
    EXPECT_LT(ball, 0.3);

    // The same, given live: the scenario without its controls, and each
    // control added at the step before its time, as the page adds it.
    flight::Scenario live = s;
    std::vector<flight::Command> controls;
    live.commands.clear();
    for (const flight::Command& c : s.commands)
        (c.kind == flight::CommandKind::kControl ? controls : live.commands).push_back(c);
    {
        host::Host host;
        flight::Timeline t(host, nullptr, live);
        flight::FlightLog log(b_csv);
        t.on_step([&](const flight::Timeline& tl) { log.row(tl, host.variables()); });
        std::size_t next = 0;
        while (t.time() < live.end - 1e-9) {
            while (next < controls.size() && controls[next].time <= t.time() + 1e-9) t.add(controls[next++]);
            t.advance_to(t.time() + flight::kStepSeconds);
        }
        log.finish();
    }
    EXPECT_EQ(slurp(a_csv), slurp(b_csv));
    fs::remove(a_csv);
    fs::remove(b_csv);

    std::string scripted = std::string(kHand).replace(std::string(kHand).find("hand\n"), 5, "");
    try {
        flight::parse_scenario(scripted, "scripted.scenario");
        ADD_FAILURE() << "controls without 'hand' read";
    } catch (const flight::ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("add 'hand'"), std::string::npos) << e.what();
    }
}

}  // namespace
