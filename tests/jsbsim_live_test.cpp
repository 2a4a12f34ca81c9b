// The c172p's flight model flown live, stepped by panelhost over its command
// port: the steps must be the scripted flight's own, the port must be
// reachable from nowhere but panelhost, and where it could not be shut away
// the live flight must be refused, never opened.
#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "jsbsim_fixture.h"
#include "jsbsim_link.h"
#include "jsbsim_live.h"
#include "jsbsim_run.h"
#include "scenario.h"
#include "timeline.h"

namespace {

namespace fs = std::filesystem;

using jsbsim_fixture::slurp;

// Engine start and take-off on Monterey's 28L, as the scripted tests fly it.
const std::string kTakeOff = std::string(jsbsim_fixture::kMontereyTakeOff) + "at 30 end\n";

// The program's process: the supervisor's only child.
pid_t program_of(pid_t supervisor) {
    std::string children = slurp("/proc/" + std::to_string(supervisor) + "/task/" + std::to_string(supervisor) + "/children");
    return static_cast<pid_t>(std::strtol(children.c_str(), nullptr, 10));
}

// The sockets a process holds, by inode.
std::set<std::string> socket_inodes(pid_t pid) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::string target = fs::read_symlink(e.path(), ec).string();
        if (!ec && target.rfind("socket:[", 0) == 0) out.insert(target.substr(8, target.size() - 9));
    }
    return out;
}

// The listening TCP sockets of a /proc/net/tcp-like table: local port and inode.
std::vector<std::pair<int, std::string>> listening(const std::string& table) {
    std::vector<std::pair<int, std::string>> out;
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
        cells >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
        if (state != "0A") continue;
        out.emplace_back(static_cast<int>(std::strtol(local.substr(local.find(':') + 1).c_str(), nullptr, 16)), inode);
    }
    return out;
}

// A live flight: `steps` steps, with a set before step `set_at`.
std::vector<flight::JsbsimState> fly_live(const flight::Scenario& s, std::size_t steps, std::size_t set_at) {
    flight::JsbsimLive live(s);
    std::vector<flight::JsbsimState> out = {live.state()};
    for (std::size_t i = 1; i <= steps; ++i) {
        if (i == set_at) live.set("atmosphere/delta-T", 18);
        out.push_back(live.step());
    }
    // The model's clock kept the flight's.
    EXPECT_NEAR(live.get("simulation/sim-time-sec"), static_cast<double>(steps) * flight::kStepSeconds, 1e-3);
    return out;
}

TEST(JsbsimLive, StepsFlyTheScriptedFlightAndRepeatExactly) {
    flight::Scenario s = flight::parse_scenario(kTakeOff, "takeoff.scenario");
    std::vector<flight::JsbsimState> scripted = flight::run_jsbsim(s, s.end, flight::kJsbsimStallSeconds);
    std::size_t steps = static_cast<std::size_t>(std::lround(25 / flight::kStepSeconds));
    ASSERT_GT(scripted.size(), steps);
    std::vector<flight::JsbsimState> a = fly_live(s, steps, steps + 1);
    EXPECT_NEAR(a.front().lat, s.start_lat, 1e-9);
    EXPECT_EQ(a.front().time, 0);
    struct Field {
        const char* name;
        double flight::JsbsimState::*field;
        double within;
    } fields[] = {{"altitude (ft)", &flight::JsbsimState::alt_ft, 0.5},
                  {"airspeed (kt)", &flight::JsbsimState::cas_kt, 1.5},
                  {"pitch (deg)", &flight::JsbsimState::pitch_deg, 0.2},
                  {"engine (rpm)", &flight::JsbsimState::rpm, 250},
                  {"heading (deg)", &flight::JsbsimState::heading_true, 0.3}};
    // Not to the bit: the frame that reads the command to fly runs the
    // model's systems once more each step (the engine's start differs most).
    for (const Field& f : fields) {
        double worst = 0;
        for (std::size_t i = 0; i <= steps; ++i) worst = std::max(worst, std::fabs(a[i].*f.field - scripted[i].*f.field));
        std::printf("live against scripted: %s %.6f\n", f.name, worst);
        EXPECT_LT(worst, f.within) << f.name;
    }
    double metres = 0;
    for (std::size_t i = 0; i <= steps; ++i)
        metres = std::max(metres, std::hypot((a[i].lat - scripted[i].lat) * 111120,
                                             (a[i].lon - scripted[i].lon) * 111120 * std::cos(a[i].lat * M_PI / 180)));
    std::printf("live against scripted: position %.3f m\n", metres);
    EXPECT_LT(metres, 10.0);
    EXPECT_GT(a.back().cas_kt, 40) << "the take-off roll";

    // The same commands at the same steps fly the same flight, to the bit;
    // a set goes with the next step.
    std::vector<flight::JsbsimState> b = fly_live(s, steps, steps - 60), c = fly_live(s, steps, steps - 60);
    for (std::size_t i = 0; i <= steps; ++i) {
        ASSERT_EQ(std::memcmp(&b[i], &c[i], sizeof b[i]), 0) << "step " << i;
        if (i < steps - 60) {
            ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof a[i]), 0) << "step " << i;
        }
    }
    EXPECT_NEAR(b[steps - 60].temperature_r - a[steps - 60].temperature_r, 18 - 0.5884164, 1e-3);
}

TEST(JsbsimLive, ReadsAndSetsAreChecked) {
    flight::JsbsimLive live(flight::parse_scenario(kTakeOff, "takeoff.scenario"));
    live.step();
    live.set("atmosphere/delta-T", 18);
    EXPECT_NEAR(live.get("atmosphere/delta-T"), 18, 1e-9) << "a read sends the sets waiting";
    // What the command port could misread is refused before it is sent.
    for (const char* bad : {"", "a b", "fcs/x\nquit", "fcs/x;"})
        EXPECT_THROW(live.set(bad, 1), flight::FlightError) << bad;
    EXPECT_THROW(live.set("fcs/throttle-cmd-norm", std::nan("")), flight::FlightError);
    try {
        live.get("no/such-property");
        ADD_FAILURE() << "a property the model lacks was read";
    } catch (const flight::FlightError& e) {
        EXPECT_NE(std::string(e.what()).find("no property no/such-property"), std::string::npos) << e.what();
    }
    EXPECT_EQ(live.step().time, 2 * flight::kStepSeconds) << "still flying";
    // A set the model refuses, among others: said at once, not waited on.
    live.set("atmosphere/delta-T", 5);
    live.set("no/such-property", 1);
    live.set("atmosphere/delta-T", 6);
    try {
        live.step();
        ADD_FAILURE() << "a set of a property the model lacks was taken";
    } catch (const flight::FlightError& e) {
        EXPECT_NE(std::string(e.what()).find("refused 'set no/such-property 1': Unknown property"), std::string::npos)
            << e.what();
    }
}

// During a live flight, no socket of the program listens where anything but
// panelhost could reach it: the program is in a network of its own, with no
// interface but its loopback, and none of its sockets is in this network.
TEST(JsbsimLive, TheCommandPortIsReachableFromNowhereButPanelhost) {
    flight::Scenario s = flight::parse_scenario(kTakeOff, "takeoff.scenario");
    flight::JsbsimLive live(s);
    live.step();
    pid_t program = program_of(live.supervisor());
    ASSERT_GT(program, 0);
    std::string own = fs::read_symlink("/proc/self/ns/net").string();
    EXPECT_NE(fs::read_symlink("/proc/" + std::to_string(program) + "/ns/net").string(), own);
    EXPECT_NE(fs::read_symlink("/proc/" + std::to_string(live.supervisor()) + "/ns/net").string(), own);

    // Inside its network it listens (that is its command port), on a
    // network with no interface but the loopback.
    std::string root = "/proc/" + std::to_string(program) + "/net/";
    std::set<std::string> its = socket_inodes(program);
    int inside = 0;
    for (const auto& [port, inode] : listening(slurp(root + "tcp") + slurp(root + "tcp6"))) {
        if (its.count(inode) != 0) ++inside;
        EXPECT_EQ(port, flight::kJsbsimLinkPort);
    }
    EXPECT_EQ(inside, 1);
    std::istringstream devices(slurp(root + "dev"));
    std::string line;
    std::vector<std::string> interfaces;
    for (int i = 0; std::getline(devices, line); ++i)
        if (i >= 2) interfaces.push_back(line.substr(0, line.find(':')));
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_NE(interfaces[0].find("lo"), std::string::npos);

    // In this network (the host's), nothing of the program's listens, and
    // nothing at all on its port.
    for (const auto& [port, inode] : listening(slurp("/proc/net/tcp") + slurp("/proc/net/tcp6"))) {
        EXPECT_EQ(its.count(inode), 0u) << "the program listens on port " << port << " of the host's network";
        EXPECT_NE(port, flight::kJsbsimLinkPort) << "something listens on the flight model's port";
    }
}

// The flight model tries one accept of its own the moment it listens, and
// never greets a connection taken there: the link connects only once the
// program's output has begun. A stand-in that holds that moment open for
// half a second and hangs on a connection made in it is greeted and
// answers.
TEST(JsbsimLive, TheLinkConnectsOnlyOnceTheOutputHasBegun) {
    fs::path dir = fs::temp_directory_path() / ("panelhost-link-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path program = dir / "stand_in.py", output = dir / "output";
    std::ofstream(program) << R"(import socket, sys, time
s = socket.socket()
s.bind(("0.0.0.0", int(sys.argv[2])))
s.listen(5)
time.sleep(0.5)
s.setblocking(False)
try:
    early = s.accept()
    time.sleep(60)
    sys.exit(1)
except BlockingIOError:
    pass
with open(sys.argv[1], "w") as out:
    out.write("header\n")
s.setblocking(True)
c, _ = s.accept()
c.sendall(b"Connected\nJSBSim> ")
for line in c.makefile():
    c.sendall(line.upper().encode() + b"JSBSim> ")
)";
    ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
    int fd = ::open(output.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        flight::JsbsimLink link({"/usr/bin/python3", program.string(), output.string(),
                                 std::to_string(flight::kJsbsimLinkPort)},
                                (dir / "log").string(), fd);
        EXPECT_EQ(link.send("get a\n"), "GET A\n");
        EXPECT_EQ(link.send("get b\n"), "GET B\n");
        EXPECT_THROW(link.send("get a\nget b\n"), flight::FlightError) << "one line a call";
    }
    ::close(fd);
    fs::remove_all(dir);
}

// Where no network namespace can be made (a container's seccomp profile
// refuses unshare), the live flight is refused with an error that says why.
TEST(JsbsimLive, WithoutANamespaceTheLiveFlightIsRefused) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        std::string message = "no error";
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) {
            message = "seccomp unavailable";
        } else {
            try {
                flight::JsbsimLive live(flight::parse_scenario(kTakeOff, "takeoff.scenario"));
                message = "started";
            } catch (const flight::FlightError& e) {
                message = e.what();
            }
        }
        ssize_t ignored = ::write(pipe_fds[1], message.data(), message.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buf[1024];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (message == "seccomp unavailable") GTEST_SKIP() << message;
    EXPECT_NE(message.find("cannot be flown live here"), std::string::npos) << message;
    EXPECT_NE(message.find("network namespace"), std::string::npos) << message;
    EXPECT_NE(message.find("Operation not permitted"), std::string::npos) << message;
}

}  // namespace
