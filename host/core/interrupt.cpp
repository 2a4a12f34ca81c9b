// interrupt.cpp - see interrupt.h.
#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace host {

namespace {

// Holds the first signal that asked for a stop; a later signal does not replace it, so the process
// ends by the signal that started the stop.
std::atomic<int> g_signal{0};
#if !defined(_WIN32)
// The read and write ends of the wake-up pipe, or -1 where there is none.
int g_pipe[2] = {-1, -1};
#endif

extern "C" void on_stop_signal(int signal) {
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
#if !defined(_WIN32)
    if (g_pipe[1] >= 0) {
        char byte = 1;
        // Apart from the atomic store, this write is all the handler does; the pipe is
        // non-blocking, so a full pipe cannot hang the handler, and the result is ignored.
        [[maybe_unused]] auto n = ::write(g_pipe[1], &byte, 1);
    }
#endif
}

}  // namespace

Interrupted::Interrupted(int s) : std::runtime_error("stopped by " + signal_name(s)), signal(s) {}

void install_interrupt_handlers() {
#if !defined(_WIN32)
    // The pipe is made once; if pipe2 fails, both ends stay -1 and interrupt_fd() reports that
    // there is none.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // System calls that the signal interrupts resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
#else
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
#endif
}

int interrupted() { return g_signal.load(std::memory_order_relaxed); }

void check_interrupted() {
    if (int s = interrupted()) throw Interrupted(s);
}

int interrupt_fd() {
#if !defined(_WIN32)
    return g_pipe[0];
#else
    return -1;
#endif
}

std::string signal_name(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(signal);
}

void die_by(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // This is reached only if the raised signal did not end the process, and the exit status is
    // 128 plus the signal, 130 for SIGINT.
    std::_Exit(128 + signal);
}

}  // namespace host
