// jsbsim_link.h - JSBSim run as a server that panelhost steps. The program
// takes commands only on a TCP port (its input socket), which it binds on
// every interface, so it runs in a network namespace of its own, where only
// its own loopback exists and nothing from another machine, nor any other
// program of this one, can reach it. A small supervisor process, forked into
// that namespace, starts the program, connects to it there and hands the
// connected socket back to panelhost over a socket pair (a descriptor
// crosses namespaces): panelhost then talks to the program directly, and no
// port is open anywhere else. Where no namespace can be made (a container
// that forbids them), the link is refused with an error that says so; the
// port is never opened where others could reach it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace flight {

// The port the program listens on inside its namespace (no other program
// is there to take it).
inline constexpr int kJsbsimLinkPort = 5139;
// How long the program may take to load the aircraft and start listening.
inline constexpr double kJsbsimLinkStartSeconds = 30.0;
// How long one reply may take before the program counts as hung.
inline constexpr double kJsbsimLinkReplySeconds = 10.0;

// The environment JSBSim runs in: panelhost's, with its debug messages off.
std::vector<std::string> jsbsim_environment();
// In a forked child of `parent`: runs `argv` with its messages to the file
// `log`, nothing on its input and none of panelhost's descriptors, dying
// with its parent. System calls only (the parent may have threads).
[[noreturn]] void exec_jsbsim(pid_t parent, char* const* argv, char* const* envp, const char* log);

class JsbsimLink {
public:
    // Starts `argv` (the program and its arguments; its messages to the
    // file `log`) in a network namespace of its own and connects to it.
    // Where `output` is a descriptor (the read end of the program's output,
    // left unread until the link is made), the connection waits until the
    // output has begun: JSBSim tries one accept of its own the moment it
    // listens, before it writes its output, and a connection taken there
    // is never greeted and left blocking, so the program hangs in its
    // first read. Throws FlightError if the namespace cannot be made, the
    // program does not start, or it does not listen (and begin its output)
    // within kJsbsimLinkStartSeconds. The program and its supervisor end
    // with the thread that made the link (their parent-death signal), and
    // with the link.
    JsbsimLink(const std::vector<std::string>& argv, const std::string& log, int output = -1);
    ~JsbsimLink();
    JsbsimLink(const JsbsimLink&) = delete;
    JsbsimLink& operator=(const JsbsimLink&) = delete;

    // Sends one command line (ending in a newline; empty: nothing, to wait
    // for the greeting) and waits for the program's prompt after it;
    // returns what it replied, the prompt left out. One line a call: the
    // program drops the lines read with one it refuses, so lines sent
    // together could wait for prompts that never come. Throws FlightError
    // for more than one line, if the program closed the connection, or if
    // it did not answer within kJsbsimLinkReplySeconds.
    std::string send(const std::string& line);

    // The connection (to watch for the program's end).
    int fd() const { return fd_; }
    // The supervisor's process id (the program is its only child).
    pid_t supervisor() const { return supervisor_; }

private:
    pid_t supervisor_ = -1;
    int fd_ = -1;
    std::string log_;
    std::string pending_;
};

}  // namespace flight
