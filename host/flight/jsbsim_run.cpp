// jsbsim_run.cpp - JSBSim run as a child process: the run tree built for it
// in a fresh temporary folder from the installed model and panelhost's own
// system files, the program started with its messages to a log there, a
// watchdog on its output, and errors that name the time it reached.
#include "jsbsim_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "interrupt.h"
#include "jsbsim_files.h"
#include "timeline.h"
#include "jsbsim_link.h"
#include "navdata.h"

namespace flight {

namespace {

namespace fs = std::filesystem;

std::string num(double v) {
    return jsbsim_number(v);
}

std::string temporary_folder_problem(const fs::path& root);

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::string full = temporary_folder_problem(path.parent_path());
        throw FlightError("cannot write " + path.string() + (full.empty() ? "" : ": " + full));
    }
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// and with panelhost's two.
std::string aircraft_file(const std::string& installed, bool hand) {
    std::string out;
    std::istringstream in(installed);
    std::string line;
    while (std::getline(in, line)) {
        bool left_out = false;
        for (const char* name : kLeftOutSystems)
            if (line.find("<system file=\"" + std::string(name) + "\"") != std::string::npos) left_out = true;
        if (left_out) continue;
        if (line.find("</fdm_config>") != std::string::npos)
            out +=
                "    <system file=\"panelhost-simulator-properties\"/>\n    <system "
                "file=\"panelhost-ground\"/>\n    <system file=\"panelhost-autopilot\"/>\n";
        if (hand && line.find("</fdm_config>") != std::string::npos) out += "    <system file=\"panelhost-pilot\"/>\n";
        out += line + "\n";
    }
    return out;
}

constexpr const char* kRunTreePrefix = "panelhost-jsbsim-";
// A run tree no process holds and older than this is what a killed
// panelhost left behind; a younger one may be one just being made.
constexpr double kStaleRunTreeSeconds = 60;

// The temporary folder, or a FlightError that names it as such.
fs::path temporary_folder() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec || !fs::is_directory(dir, ec)) {
        const char* env = std::getenv("TMPDIR");
        throw FlightError("the temporary folder " + (env != nullptr && *env != '\0' ? std::string(env) + " (TMPDIR)" : dir.string()) +
                          " does not exist; the flight model's run needs one: set TMPDIR to a folder that exists");
    }
    return dir;
}

// A problem of the temporary folder (where `root`, a folder in it, is)
// that explains a failed run: a full disk, in words; empty when it has room.
std::string temporary_folder_problem(const fs::path& root) {
    struct statvfs st {};
    if (::statvfs(root.c_str(), &st) != 0) return {};
    double free = static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize);
    if (free >= (1u << 20)) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%.0f KB free)", free / 1024);
    std::error_code ec;
    return "the temporary folder " + fs::temp_directory_path(ec).string() + " is full" + buf;
}

// Removes the run trees that killed panelhosts left: those no process
// holds (each run holds its own, see RunTree) and that are not new.
void remove_stale_run_trees(const fs::path& dir) {
    std::error_code ec;
    auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(kRunTreePrefix, 0) != 0) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        std::error_code age_ec;
        auto written = fs::last_write_time(it->path(), age_ec);
        if (age_ec || std::chrono::duration<double>(now - written).count() < kStaleRunTreeSeconds) continue;
        int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code rm;
            fs::remove_all(it->path(), rm);
        }
        ::close(fd);
    }
}

std::string last_lines(const std::string& text, int n) {
    std::size_t at = text.size();
    while (n-- > 0 && at > 0) at = text.rfind('\n', at - 1 == std::string::npos ? 0 : at - 1);
    return text.substr(at == std::string::npos ? 0 : at);
}

}  // namespace

// The run: JSBSim started on its tree, and a thread that reads its output
// as it grows, watches for a stall, a death or a signal, and removes the
// tree once the run is over.
struct JsbsimRun::Impl {
    std::string prog;
    double end = 0, stall_seconds = 0;
    std::unique_ptr<RunTree> tree;
    pid_t pid = -1;
    std::thread reader;
    mutable std::mutex mutex;
    std::condition_variable grew;
    std::deque<JsbsimState> states;  // under the mutex, as the others below
    bool over = false, stop = false;
    int signal = 0;  // the SIGINT or SIGTERM that stopped it
    std::string error;  // why it ended before its end

    void start();
    void read();
    void finish_with(std::string why) {
        std::lock_guard<std::mutex> lock(mutex);
        error = std::move(why);
        over = true;
        grew.notify_all();
    }
};

// Starts JSBSim on the tree.
void JsbsimRun::Impl::start() {
    const fs::path& root = tree->root;
    fs::path log = root / "jsbsim.log";
    std::vector<std::string> args = {prog, "--root=" + root.string(), "--script=script.xml",
                                     "--logdirectivefile=" + (root / "output.xml").string(), "--nohighlight"};
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are made.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = jsbsim_environment();
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string log_path = log.string();
    pid_t parent = getpid();
    pid = fork();
    if (pid < 0) throw FlightError("cannot start the flight model: " + std::string(std::strerror(errno)));
    if (pid == 0) exec_jsbsim(parent, argv.data(), envp.data(), log_path.c_str());
    reader = std::thread([this] { read(); });
}

// The reader thread: the output's whole lines taken as they come, until
// the program ends, stalls or is stopped. A watchdog, not a clock for the
// flight: JSBSim steps on its own frames; panelhost only notices when its
// output stops growing.
void JsbsimRun::Impl::read() {
    const fs::path root = tree->root;
    fs::path csv = root / "flight.csv";
    using Clock = std::chrono::steady_clock;
    Clock::time_point last_growth = Clock::now(), next_space_check = last_growth;
    std::uintmax_t taken = 0;  // bytes of the output read
    std::string partial;  // a line not yet whole
    bool header = true;
    int status = 0;
    auto take = [&]() {
        std::ifstream in(csv, std::ios::binary);
        if (!in) return;
        in.seekg(static_cast<std::streamoff>(taken));
        std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (more.empty()) return;
        taken += more.size();
        last_growth = Clock::now();
        partial += more;
        std::size_t whole = partial.rfind('\n');
        if (whole == std::string::npos) return;
        // The first line is the header; later pieces get an empty one.
        std::vector<JsbsimState> rows = parse_jsbsim_output((header ? "" : "\n") + partial.substr(0, whole + 1));
        header = false;
        partial.erase(0, whole + 1);
        std::lock_guard<std::mutex> lock(mutex);
        states.insert(states.end(), rows.begin(), rows.end());
        grew.notify_all();
    };
    auto last_time = [&]() {
        std::lock_guard<std::mutex> lock(mutex);
        char buf[64];
        std::snprintf(buf, sizeof buf, "at %.2f s of the flight", states.empty() ? 0.0 : states.back().time);
        return std::string(buf);
    };
    auto kill_child = [&]() {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    };
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        take();
        if (r == pid) break;
        bool stopped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = stop;
        }
        if (stopped) {
            kill_child();
            finish_with("the flight model's run was stopped " + last_time());
            tree.reset();
            return;
        }
        if (int sig = host::interrupted()) {
            kill_child();
            {
                std::lock_guard<std::mutex> lock(mutex);
                signal = sig;
            }
            finish_with("interrupted");
            tree.reset();
            return;
        }
        double quiet = std::chrono::duration<double>(Clock::now() - last_growth).count();
        // A full temporary folder is told as such within a second, not as a
        // stall after many.
        if (quiet > 1 && Clock::now() >= next_space_check) {
            next_space_check = Clock::now() + std::chrono::seconds(1);
            if (!temporary_folder_problem(root).empty()) quiet = stall_seconds + 1;
        }
        if (quiet > stall_seconds) {
            kill_child();
            take();
            std::string full = temporary_folder_problem(root);
            finish_with(!full.empty() ? "the flight model could not write its output " + last_time() + ": " + full
                                      : "the flight model stalled " + last_time() + ": no output for " +
                                            num(stall_seconds) + " s, so it was stopped");
            tree.reset();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool complete;
    {
        std::lock_guard<std::mutex> lock(mutex);
        complete = !states.empty() && states.back().time >= end - kRunPastEndS;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && complete) {
        tree.reset();
        finish_with("");
        return;
    }
    std::string how = WIFSIGNALED(status)
                          ? "was killed by signal " + std::to_string(WTERMSIG(status)) +
                                (WTERMSIG(status) == SIGFPE ? " (a floating-point trap, status 136)" : "")
                      : WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                          : "stopped";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) how = "could not be started";
    std::string why;
    if (std::string full = temporary_folder_problem(root); !full.empty())
        why = "the flight model could not write its output " + last_time() + ": " + full;
    else
        why = "the flight model (" + prog + ") " + how + " " + last_time() + "; its last words:" +
              last_lines(read_text(root / "jsbsim.log"), 4);
    tree.reset();
    finish_with(why);
}

JsbsimRun::JsbsimRun(const Scenario& s, double end, double stall_seconds) : impl_(std::make_unique<Impl>()) {
    impl_->prog = installed_jsbsim_program();
    impl_->end = end;
    impl_->stall_seconds = stall_seconds;
    impl_->tree = std::make_unique<RunTree>();
    JsbsimGround ground = jsbsim_ground(s);
    build_run_tree(impl_->tree->root, s, ground, jsbsim_script(s, ground, end));
    impl_->start();
}

JsbsimRun::~JsbsimRun() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stop = true;
    }
    if (impl_->reader.joinable()) impl_->reader.join();
}

JsbsimState JsbsimRun::at(std::size_t i) {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->grew.wait(lock, [&] { return i < impl_->states.size() || impl_->over; });
    if (i < impl_->states.size()) return impl_->states[i];
    if (impl_->signal != 0) throw host::Interrupted(impl_->signal);
    if (!impl_->error.empty()) throw FlightError(impl_->error);
    throw FlightError("the flight model's output ends before " + num(static_cast<double>(i) * kStepSeconds) + " s");
}

void JsbsimRun::finish() {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->grew.wait(lock, [&] { return impl_->over; });
    if (impl_->signal != 0) throw host::Interrupted(impl_->signal);
    if (!impl_->error.empty()) throw FlightError(impl_->error);
}

bool JsbsimRun::failed() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->over && (!impl_->error.empty() || impl_->signal != 0);
}

std::size_t JsbsimRun::available() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->states.size();
}

RunTree::RunTree() {
    fs::path dir = temporary_folder();
    remove_stale_run_trees(dir);
    std::string pattern = (dir / (std::string(kRunTreePrefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw FlightError("cannot make a folder for the flight model's run in the temporary folder " + dir.string() +
                          ": " + std::strerror(errno));
    root = pattern;
    lock = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0) ::flock(lock, LOCK_EX | LOCK_NB);
}

RunTree::~RunTree() {
    // PANELHOST_KEEP_RUN_TREE keeps it, to look into the model's run.
    if (const char* keep = std::getenv("PANELHOST_KEEP_RUN_TREE"); keep != nullptr && *keep != '\0') {
        std::fprintf(stderr, "panelhost: the flight model's run tree is kept in %s\n", root.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    if (lock >= 0) ::close(lock);
}

void build_run_tree(const fs::path& root, const Scenario& s, const JsbsimGround& ground, const std::string& script) {
    fs::path installed = fs::path(flightgear_root()) / "Aircraft" / "c172p";
    if (!fs::exists(installed / "c172p.xml"))
        throw FlightError(
            "the c172p's flight model is not installed at " + installed.string() +
            ": install FlightGear's data with 'apt-get install --no-install-recommends flightgear' "
            "(or tools/install-deps.sh)");
    fs::path aircraft = root / "aircraft" / "c172p";
    fs::create_directories(aircraft / "Systems");
    fs::create_symlink(installed / "Engines", aircraft / "Engines");
    for (const auto& entry : fs::directory_iterator(installed / "Systems"))
        if (entry.path().extension() == ".xml")
            fs::create_symlink(entry.path(), aircraft / "Systems" / entry.path().filename());
    write_text(aircraft / "c172p.xml", aircraft_file(read_text(installed / "c172p.xml"), s.hand));
    if (s.hand) write_text(aircraft / "Systems" / "panelhost-pilot.xml", std::string(jsbsim_pilot_xml()));
    write_text(aircraft / "Systems" / "panelhost-simulator-properties.xml",
               std::string(jsbsim_simulator_properties_xml()));
    write_text(aircraft / "Systems" / "panelhost-autopilot.xml", std::string(jsbsim_autopilot_xml()));
    write_text(aircraft / "Systems" / "panelhost-ground.xml", jsbsim_ground_system(ground));
    write_text(aircraft / "init.xml", jsbsim_init_file(s, ground));
    write_text(root / "script.xml", script);
    write_text(root / "output.xml", jsbsim_output_directive());
}

std::string installed_jsbsim_program() {
    std::string prog = jsbsim_program();
    if (access(prog.c_str(), X_OK) != 0)
        throw FlightError(
            "the flight model " + prog +
            " is not installed: install it with 'apt-get install --no-install-recommends flightgear' "
            "(or tools/install-deps.sh)");
    return prog;
}

std::string jsbsim_program() {
    const char* env = std::getenv("PANELHOST_JSBSIM");
    return env != nullptr && *env != '\0' ? env : kJsbsimProgram;
}

JsbsimGround jsbsim_ground(const Scenario& s) {
    JsbsimGround g;
    GroundProfile level;
    level.lat = s.start_lat;
    level.lon = s.start_lon;
    // In the air the start's elevation is its altitude: the ground is
    // then sea level, unless an ILS's runway gives it (below).
    double level_ft = s.airborne_kt > 0 ? 0.0 : s.start_elevation_ft;
    level.points = {{0.0, level_ft}};
    level.source = s.airborne_kt > 0 ? "level at sea level" : "level at the start's elevation";
    g.profiles.push_back(level);
    g.start_elevation_ft = level_ft;
    // The data's runways only where the scenario flies among the data's
    // stations: a place of its own making keeps its own ground.
    bool from_data = false;
    for (const Station& st : s.stations) from_data = from_data || st.from_data;
    if (!from_data) return g;
    std::vector<Place> near = {{s.start_lat, s.start_lon}};
    std::vector<const Station*> landings;
    for (const Command& c : s.commands) {
        if (c.kind != CommandKind::kGlideslope) continue;
        const Station* st = s.find(c.station);
        if (st == nullptr || std::find(landings.begin(), landings.end(), st) != landings.end()) continue;
        landings.push_back(st);
        if (st->from_data) near.push_back({st->localizer_lat, st->localizer_lon});
    }
    std::vector<Runway> runways = installed_runways(near, 5);
    const std::vector<NavRecord>& records = installed_nav_data();
    if (const Runway* r = runway_under(runways, s.start_lat, s.start_lon)) {
        g.profiles[0] = runway_ground(*r, records);
        g.start_elevation_ft = g.profiles[0].elevation_at(s.start_lat, s.start_lon);
    } else if (s.airborne_kt > 0) {
        // In the air, on an approach: the ground is the first ILS's
        // runway's (the start's elevation is the altitude).
        for (const Station& st : s.stations) {
            if (st.kind != StationKind::kIls || !st.from_data) continue;
            std::vector<Runway> near_ils = installed_runways({{st.localizer_lat, st.localizer_lon}}, 5);
            if (const Runway* r = runway_of_ils(near_ils, st.localizer_lat, st.localizer_lon, st.course_true)) {
                g.profiles[0] = runway_ground(*r, records);
                g.start_elevation_ft = g.profiles[0].elevation_at(s.start_lat, s.start_lon);
            }
            break;
        }
    }
    for (const Station* st : landings) {
        GroundProfile p;
        const Runway* r = st->from_data ? runway_of_ils(runways, st->localizer_lat, st->localizer_lon, st->course_true)
                                        : nullptr;
        if (r != nullptr) {
            p = runway_ground(*r, records);
        } else {
            p.lat = st->lat;
            p.lon = st->lon;
            p.points = {{0.0, st->elevation_ft}};
            p.source = "level at " + st->id + "'s threshold";
        }
        g.of_ils[st->id] = static_cast<int>(g.profiles.size());
        g.profiles.push_back(p);
    }
    return g;
}

std::shared_ptr<JsbsimRun> start_jsbsim(const Scenario& s, double end, double stall_seconds) {
    // The model's flight is a function of what goes into it: flown once
    // (or being flown), it is kept, and a flight flown again (the live
    // page's panel loaded again) takes it from here. The last few flights
    // are kept, a one-hour flight about 20 MB; one that failed is not.
    constexpr std::size_t kKeptFlights = 2;
    using Kept = std::pair<std::string, std::shared_ptr<JsbsimRun>>;
    static std::mutex mutex;
    static std::deque<Kept> kept;
    JsbsimGround ground = jsbsim_ground(s);
    std::string key = jsbsim_script(s, ground, end) + '\0' + jsbsim_init_file(s, ground) + '\0' +
                      jsbsim_ground_system(ground) + '\0' + jsbsim_program() + '\0' + flightgear_root();
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first != key) continue;
        if (!it->second->failed()) return it->second;
        kept.erase(it);
        break;
    }
    auto run = std::make_shared<JsbsimRun>(s, end, stall_seconds);
    kept.emplace_back(std::move(key), run);
    if (kept.size() > kKeptFlights) kept.pop_front();
    return run;
}

// The whole run's output (tests).
std::vector<JsbsimState> run_jsbsim(const Scenario& s, double end, double stall_seconds) {
    std::shared_ptr<JsbsimRun> run = start_jsbsim(s, end, stall_seconds);
    run->finish();
    std::vector<JsbsimState> states;
    for (std::size_t i = 0, n = run->available(); i < n; ++i) states.push_back(run->at(i));
    return states;
}

}  // namespace flight
