// jsbsim_link.cpp - see jsbsim_link.h.
#include "jsbsim_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "aircraft.h"

extern char** environ;

namespace flight {

namespace {

constexpr const char* kPrompt = "JSBSim> ";

// How the supervisor ends when it could not hand a connection over.
enum Ending { kNoNamespace = 90, kNoLoopback = 91, kNoFork = 92, kProgramEnded = 93, kNotListening = 94 };

// The namespace's loopback is down until brought up.
bool loopback_up() {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, "lo", 3);
    bool ok = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    ok = ok && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    close(s);
    return ok;
}

// One byte over the channel, with a descriptor or without.
bool send_byte(int channel, char byte, int fd) {
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    return sendmsg(channel, &msg, MSG_NOSIGNAL) == 1;
}

// The supervisor, between fork and exit: only system calls, no allocation
// (panelhost may have other threads); everything it needs is made before
// the fork.
[[noreturn]] void supervise(pid_t parent, int channel, int output, char* const* argv, char* const* envp,
                            const char* log) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kNoFork);
    // Nothing of panelhost's but the channel (as 3) and the output watched
    // (as 4) stays open here.
    int moved_channel = fcntl(channel, F_DUPFD, 5);
    int moved_output = output >= 0 ? fcntl(output, F_DUPFD, 5) : -1;
    if (moved_channel < 0 || (output >= 0 && moved_output < 0)) _exit(kNoFork);
    dup2(moved_channel, 3);
    channel = 3;
    if (moved_output >= 0) {
        dup2(moved_output, 4);
        output = 4;
    }
    int first_closed = output >= 0 ? 5 : 4;
    if (close_range(static_cast<unsigned>(first_closed), ~0U, 0) != 0)
        for (int fd = first_closed; fd < 65536; ++fd) close(fd);
    // A network of its own: directly where panelhost may (root), else
    // inside a user namespace of its own. The reason it could not goes back
    // as the byte.
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        send_byte(channel, static_cast<char>(errno > 0 && errno < 128 ? errno : EPERM), -1);
        _exit(kNoNamespace);
    }
    if (!loopback_up()) _exit(kNoLoopback);
    pid_t supervisor = getpid();
    pid_t program = fork();
    if (program < 0) _exit(kNoFork);
    if (program == 0) exec_jsbsim(supervisor, argv, envp, log);
    // Connect once the program listens (and, where its output is watched,
    // has begun to write it), then hand the connection over.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kJsbsimLinkPort);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int s = -1;
    for (int tries = 0; tries < static_cast<int>(kJsbsimLinkStartSeconds * 50); ++tries) {
        int status = 0;
        if (waitpid(program, &status, WNOHANG) == program) _exit(kProgramEnded);
        if (output >= 0) {
            pollfd p{output, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) continue;
            output = -1;  // begun: from here on only the port is tried
        }
        s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) break;
        if (s >= 0) close(s);
        s = -1;
        usleep(20000);
    }
    if (s < 0) {
        kill(program, SIGKILL);
        _exit(kNotListening);
    }
    send_byte(channel, 0, s);
    close(s);
    close(channel);
    // Then stay as long as the program runs: it ends with this process.
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

std::vector<std::string> jsbsim_environment() {
    std::vector<std::string> out = {"JSBSIM_DEBUG=0"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "JSBSIM_DEBUG=", 13) != 0) out.emplace_back(*e);
    return out;
}

void exec_jsbsim(pid_t parent, char* const* argv, char* const* envp, const char* log) {
    // The program dies with its parent, however that ends (a SIGKILL
    // included); a parent gone before this line is seen here.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int fd = open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    // Nothing of panelhost's (a previewer's listening socket, files being
    // written) passes to the program.
    if (close_range(3, ~0U, 0) != 0)
        for (int i = 3; i < 65536; ++i) close(i);
    execve(argv[0], argv, envp);
    _exit(127);
}

JsbsimLink::JsbsimLink(const std::vector<std::string>& args, const std::string& log, int output) : log_(log) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = jsbsim_environment();
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string log_path = log;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw FlightError("cannot start the flight model: " + std::string(std::strerror(errno)));
    pid_t parent = getpid();
    supervisor_ = fork();
    if (supervisor_ < 0) {
        int e = errno;
        close(pair[0]);
        close(pair[1]);
        throw FlightError("cannot start the flight model: " + std::string(std::strerror(e)));
    }
    if (supervisor_ == 0) supervise(parent, pair[1], output, argv.data(), envp.data(), log_path.c_str());
    close(pair[1]);
    // The connection, or why there is none.
    char byte = 0;
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    pollfd p{pair[0], POLLIN, 0};
    int ready = 0;
    auto start = std::chrono::steady_clock::now();
    do {
        double left = kJsbsimLinkStartSeconds + 5 - seconds_since(start);
        ready = left > 0 ? poll(&p, 1, static_cast<int>(left * 1000) + 1) : 0;
    } while (ready < 0 && errno == EINTR);
    ssize_t n = ready > 0 ? recvmsg(pair[0], &msg, MSG_CMSG_CLOEXEC) : -1;
    close(pair[0]);
    cmsghdr* c = n == 1 ? CMSG_FIRSTHDR(&msg) : nullptr;
    if (c != nullptr && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
        std::memcpy(&fd_, CMSG_DATA(c), sizeof(int));
    if (fd_ < 0) {
        int refused = n == 1 ? static_cast<unsigned char>(byte) : 0;
        kill(supervisor_, SIGKILL);
        int status = 0;
        waitpid(supervisor_, &status, 0);
        supervisor_ = -1;
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (refused != 0)
            throw FlightError(
                "the flight model cannot be flown live here: its command port must be shut in a network "
                "namespace of its own, and none could be made (unshare: " +
                std::string(std::strerror(refused)) +
                "); run panelhost as root, or where unprivileged user namespaces are allowed "
                "(a container that forbids them forbids this too)");
        std::string why = code == kNoLoopback     ? "the loopback of its network namespace could not be brought up"
                          : code == kProgramEnded ? "it ended before it listened"
                          : code == kNotListening ? "it did not listen within " +
                                                        std::to_string(static_cast<int>(kJsbsimLinkStartSeconds)) + " s"
                                                  : "it could not be reached (status " + std::to_string(code) + ")";
        throw FlightError("the flight model " + args.front() + " could not be started live: " + why +
                          "; its messages are in " + log);
    }
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Its greeting ends with the first prompt.
    send("");
}

JsbsimLink::~JsbsimLink() {
    if (fd_ >= 0) close(fd_);
    if (supervisor_ > 0) {
        // The program dies with its supervisor (its parent-death signal).
        kill(supervisor_, SIGKILL);
        int status = 0;
        while (waitpid(supervisor_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string JsbsimLink::send(const std::string& line) {
    if (!line.empty() && line.find('\n') != line.size() - 1)
        throw FlightError("the flight model takes one command line at a time");
    std::size_t at = 0;
    while (at < line.size()) {
        ssize_t n = ::send(fd_, line.data() + at, line.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FlightError("the flight model closed its connection; its messages are in " + log_);
        at += static_cast<std::size_t>(n);
    }
    // The reply ends with the prompt (after the greeting too).
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::size_t found = pending_.find(kPrompt);
        if (found != std::string::npos) {
            std::string reply = pending_.substr(0, found);
            pending_.erase(0, found + std::strlen(kPrompt));
            return reply;
        }
        double left = kJsbsimLinkReplySeconds - seconds_since(start);
        pollfd p{fd_, POLLIN, 0};
        int ready = left > 0 ? poll(&p, 1, static_cast<int>(left * 1000) + 1) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0)
            throw FlightError("the flight model did not answer within " +
                              std::to_string(static_cast<int>(kJsbsimLinkReplySeconds)) + " s");
        char buf[8192];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FlightError("the flight model closed its connection; its messages are in " + log_);
        pending_.append(buf, static_cast<std::size_t>(n));
        // The program writes its reply and its prompt apart: acknowledged
        // at once, the second is not held back for the delayed
        // acknowledgement of the first (40 ms a command otherwise).
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    }
}

}  // namespace flight
