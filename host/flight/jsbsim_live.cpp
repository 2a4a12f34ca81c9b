// jsbsim_live.cpp - see jsbsim_live.h.
//
// The program is started held (--suspend) and sleeps a little between its
// frames and while held (--nice), so that a held model costs little
// processor time. A step is the command `iterate`: the program flies that
// many frames and holds again. Its state comes through its output, one row
// a frame at full precision, into a named pipe in the run tree that
// panelhost reads (the command port's replies carry six digits only, too
// few for a position); the step's last row is the state at its end.
#include "jsbsim_live.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>

#include "jsbsim_link.h"
#include "jsbsim_run.h"
#include "timeline.h"

namespace flight {

namespace {

namespace fs = std::filesystem;

// The program's sleep between frames and while held: a step's 8 frames
// take a few milliseconds, a held model about 3% of a core.
constexpr const char* kNiceSeconds = "0.0005";

// The program flies one frame of its own after loading, before it holds;
// the first step is a frame shorter, so that every step ends on the
// scripted flight's clock.
constexpr int kFramesBeforeHold = 1;
// The frame that reads a command to fly (a held one) runs on once the
// command is read: the model's systems run and it writes a row, but the
// aircraft does not move nor the clock advance. Then come the frames asked
// for, each with its row; after the last row, the model holds.
constexpr int kCommandFrames = 1;

bool property_name_ok(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '.' ||
              c == '[' || c == ']'))
            return false;
    return true;
}

std::string output_directive(const std::string& name) {
    std::string out = "<?xml version=\"1.0\"?>\n<output name=\"" + name + "\" type=\"CSV\" rate=\"" +
                      jsbsim_number(kJsbsimFramesPerStep / kStepSeconds) + "\">\n";
    for (const std::string& p : jsbsim_state_properties()) out += "  <property>" + p + "</property>\n";
    return out + "</output>\n";
}

}  // namespace

// The named pipe the program writes its rows into, read without blocking.
struct JsbsimLive::Rows {
    int fd = -1;
    std::string pending;
    ~Rows() {
        if (fd >= 0) ::close(fd);
    }
    // The next `n` whole rows' last; throws if the program ends (its
    // connection, `link`, closes) or they do not come in time.
    std::string last_of(int n, int link, const std::string& log) {
        std::string last;
        auto start = std::chrono::steady_clock::now();
        while (n > 0) {
            std::size_t nl = pending.find('\n');
            if (nl != std::string::npos) {
                last = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                --n;
                continue;
            }
            double left = kJsbsimLinkReplySeconds -
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            pollfd p[2] = {{fd, POLLIN, 0}, {link, POLLRDHUP, 0}};
            int ready = left > 0 ? ::poll(p, link >= 0 ? 2 : 1, static_cast<int>(left * 1000) + 1) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0)
                throw FlightError("the flight model stopped flying: no output for " +
                                  std::to_string(static_cast<int>(kJsbsimLinkReplySeconds)) + " s");
            if ((p[0].revents & POLLIN) == 0 && (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
                throw FlightError("the flight model ended; its messages are in " + log);
            char buf[16384];
            ssize_t got = ::read(fd, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) throw FlightError("the flight model's output could not be read: " + std::string(std::strerror(errno)));
            pending.append(buf, static_cast<std::size_t>(got));
        }
        return last;
    }
};

JsbsimLive::JsbsimLive(const Scenario& scenario) {
    std::string prog = installed_jsbsim_program();
    tree_ = std::make_unique<RunTree>();
    JsbsimGround ground = jsbsim_ground(scenario);
    build_run_tree(tree_->root, scenario, ground,
                   jsbsim_script(scenario, ground, kJsbsimLiveEndSeconds, kJsbsimLinkPort));
    fs::path pipe = tree_->root / "live.csv", directive = tree_->root / "live-output.xml";
    {
        std::ofstream out(directive, std::ios::binary);
        out << output_directive(pipe.filename().string());
        if (!out) throw FlightError("cannot write " + directive.string());
    }
    if (::mkfifo(pipe.c_str(), 0600) != 0)
        throw FlightError("cannot make " + pipe.string() + ": " + std::strerror(errno));
    rows_ = std::make_unique<Rows>();
    // Opened before the program opens it to write (which waits for a
    // reader), and for writing too, so that it never reads as ended before
    // the program has opened it: the program's end shows on its connection.
    rows_->fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (rows_->fd < 0) throw FlightError("cannot open " + pipe.string() + ": " + std::strerror(errno));
    link_ = std::make_unique<JsbsimLink>(
        std::vector<std::string>{prog, "--root=" + tree_->root.string(), "--script=script.xml",
                                 "--logdirectivefile=" + directive.string(), "--suspend",
                                 std::string("--nice=") + kNiceSeconds, "--nohighlight"},
        (tree_->root / "jsbsim.log").string(), rows_->fd);
    std::string log = (tree_->root / "jsbsim.log").string();
    // The header, the start's row, and the frame flown before holding.
    std::string start = rows_->last_of(2, link_->fd(), log);
    rows_->last_of(kFramesBeforeHold, link_->fd(), log);
    auto states = parse_jsbsim_output("time\n" + start + "\n");
    if (states.empty()) throw FlightError("the flight model's output could not be read: " + start.substr(0, 80));
    state_ = states.front();
    state_.time = 0;
}

JsbsimLive::~JsbsimLive() = default;

int JsbsimLive::supervisor() const {
    return link_->supervisor();
}

void JsbsimLive::set(const std::string& property, double value) {
    if (!property_name_ok(property))
        throw FlightError("'" + property + "' is not a property name the flight model takes");
    if (!std::isfinite(value)) throw FlightError("the value for " + property + " is not a number");
    pending_.push_back("set " + property + " " + jsbsim_number(value));
}

void JsbsimLive::send_sets() {
    // Each with its own answer: a refused set says so at once.
    std::vector<std::string> sets;
    sets.swap(pending_);
    for (const std::string& line : sets) {
        std::string reply = link_->send(line + "\n");
        if (!reply.empty() && reply.rfind("set successful", 0) != 0)
            throw FlightError("the flight model refused '" + line + "': " + reply.substr(0, reply.find('\n')));
    }
}

const JsbsimState& JsbsimLive::step() {
    int frames = kJsbsimFramesPerStep - (steps_ == 0 ? kFramesBeforeHold : 0);
    // The sets first, taken while the model holds; then the frames.
    send_sets();
    std::string reply = link_->send("iterate " + std::to_string(frames) + "\n");
    if (reply.find("Iterations performed") == std::string::npos)
        throw FlightError("the flight model did not take its commands: " + reply.substr(0, 200));
    std::string row = rows_->last_of(frames + kCommandFrames, link_->fd(), (tree_->root / "jsbsim.log").string());
    auto states = parse_jsbsim_output("time\n" + row + "\n");
    if (states.empty()) throw FlightError("the flight model's output could not be read: " + row.substr(0, 80));
    ++steps_;
    state_ = states.front();
    state_.time = static_cast<double>(steps_) * kStepSeconds;
    return state_;
}

double JsbsimLive::get(const std::string& property) {
    if (!property_name_ok(property))
        throw FlightError("'" + property + "' is not a property name the flight model takes");
    send_sets();
    std::string reply = link_->send("get " + property + "\n");
    // "name = value".
    std::size_t line = reply.rfind(property + " =");
    double v = std::nan("");
    if (line != std::string::npos) {
        const char* at = reply.c_str() + line + property.size() + 2;
        char* end = nullptr;
        v = std::strtod(at, &end);
        if (end == at) v = std::nan("");
    }
    if (std::isnan(v)) throw FlightError("the flight model has no property " + property);
    return v;
}

}  // namespace flight
