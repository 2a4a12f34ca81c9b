// jsbsim_live.h - the c172p's flight model flown live: JSBSim started at a
// scenario's start, held between panelhost's steps and stepped by
// panelhost, one step (kJsbsimFramesPerStep of its frames) at a time, over
// the link of jsbsim_link.h (its command port shut in a network namespace of
// its own). The run tree is the scripted flight's (jsbsim.h): the same
// model, panelhost's systems, ground and air; the scenario's commands, if it
// has any, are still the script's events at their times. Anything else is
// set between steps: the controls, the autopilot's targets, a failure.
//
// A step's state is read when the program holds again, so it is the state
// at the step's end, the same as the scripted flight's row there.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jsbsim.h"

namespace flight {

class JsbsimLink;
struct RunTree;

// How long a live flight may last (the script's end): ten days.
inline constexpr double kJsbsimLiveEndSeconds = 864000;

class JsbsimLive {
public:
    // Builds the run tree for `scenario`, starts the program held at its
    // start and reads the state there. Throws FlightError (the program
    // missing, no namespace for it, the model's files missing).
    explicit JsbsimLive(const Scenario& scenario);
    ~JsbsimLive();
    JsbsimLive(const JsbsimLive&) = delete;
    JsbsimLive& operator=(const JsbsimLive&) = delete;

    // Sets a property of the model at the start of the next step (sets
    // wait and go with it, in their order). A name JSBSim could not take
    // as one word, or a value that is not finite, throws FlightError.
    void set(const std::string& property, double value);
    // Flies one step and returns the state at its end (`time` is the
    // flight's, a whole number of steps). Throws FlightError if the program
    // ended or stopped answering.
    const JsbsimState& step();
    // The state at the last step's end (at the start before the first).
    const JsbsimState& state() const { return state_; }
    // Reads any property of the model now; throws FlightError for one it
    // does not have.
    double get(const std::string& property);
    // Steps flown.
    long steps() const { return steps_; }
    // The supervisor's process id (the program is its only child), for tests.
    int supervisor() const;

private:
    struct Rows;
    // Destroyed in the reverse order: the program first, the tree last.
    std::unique_ptr<RunTree> tree_;
    std::unique_ptr<Rows> rows_;
    std::unique_ptr<JsbsimLink> link_;
    std::vector<std::string> pending_;  // set commands not sent yet
    void send_sets();
    JsbsimState state_;
    long steps_ = 0;
};

}  // namespace flight
