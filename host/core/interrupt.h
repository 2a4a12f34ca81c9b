// interrupt.h - SIGINT and SIGTERM as a request to stop, not a kill.
//
// The handler only notes the signal (and wakes whoever waits on
// interrupt_fd()); the long loops (a run's frames, a flight's steps, the
// flight model's run, the live server) look at interrupted() and end by
// throwing Interrupted, so that every destructor on the way out removes
// its temporary files and stops its child processes. main() then ends the
// process by the same signal, so that a shell sees how it ended.
//
// SIGXFSZ is ignored: past `ulimit -f` a write fails with EFBIG and the
// writer's own message says which file could not be written.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

struct Interrupted : std::runtime_error {
    explicit Interrupted(int signal);
    int signal;
};

// Installs the handlers; once, at the start of main().
void install_interrupt_handlers();
// The signal that asked to stop, or 0.
int interrupted();
// Throws Interrupted once a stop was asked for.
void check_interrupted();
// A descriptor that becomes readable when a stop is asked for (-1 where
// there is none), for a loop that waits on descriptors.
int interrupt_fd();
// "SIGINT", "SIGTERM", or "signal N".
std::string signal_name(int signal);
// Ends the process by `signal`, its default action restored (after the
// caller has cleaned up).
[[noreturn]] void die_by(int signal);

}  // namespace host
