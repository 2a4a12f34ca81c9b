// jsbsim_run.h - the pieces of a flight model's run (see jsbsim.h): what
// goes into JSBSim (its script, start, output directive) and the run of the
// program itself on a run tree built for it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ground.h"
#include "jsbsim.h"

namespace flight {

// A number as JSBSim's files and panelhost's messages write it.
std::string jsbsim_number(double v);

// The ground the flight model flies over: the start's runway (or level
// ground at the start's elevation), then, from a `glideslope` command on,
// the ILS's runway (or level ground at its threshold).
struct JsbsimGround {
    std::vector<GroundProfile> profiles;  // the start's first
    std::map<std::string, int> of_ils;  // the ILS ident's profile
    double start_elevation_ft = 0;
};
// From the installed airport and navigation data, where the stations come
// from it; level ground otherwise.
JsbsimGround jsbsim_ground(const Scenario& scenario);
// The system file that sets the model's ground elevation every frame.
std::string jsbsim_ground_system(const JsbsimGround& ground);

std::string jsbsim_init_file(const Scenario& scenario, const JsbsimGround& ground);
// The script of the scenario's commands to `end`; with `input_port`, the
// program also takes commands on that TCP port (see jsbsim_live.h).
std::string jsbsim_script(const Scenario& scenario, const JsbsimGround& ground, double end, int input_port = 0);
std::string jsbsim_output_directive();
// The properties of a JsbsimState, in the order of the output's columns
// after the time (parse_jsbsim_output reads a row of them).
const std::vector<std::string>& jsbsim_state_properties();

// The property settings a flight command makes, in order: what a
// scripted flight's events hold, and what a flight flown by hand sends the
// live model at the step the command comes (jsbsim_live.h).
class JsbsimSetter {
public:
    JsbsimSetter(const Scenario& scenario, const JsbsimGround& ground);
    ~JsbsimSetter();
    std::vector<std::pair<std::string, double>> sets(const Command& c);

private:
    struct Writer;
    std::unique_ptr<Writer> writer_;
};

// A fresh folder for the run tree in the temporary folder, removed when
// done (PANELHOST_KEEP_RUN_TREE keeps it). The run holds it (a lock on the
// folder, which ends with the process however it ends), so that a later run
// can tell a tree left by a killed panelhost from a live one, and remove it.
struct RunTree {
    std::filesystem::path root;
    int lock = -1;
    RunTree();
    ~RunTree();
    RunTree(const RunTree&) = delete;
    RunTree& operator=(const RunTree&) = delete;
};
// Fills the run tree: the installed model's files, panelhost's systems,
// the start, the ground and `script`, and the output directive.
void build_run_tree(const std::filesystem::path& root, const Scenario& scenario, const JsbsimGround& ground,
                    const std::string& script);
// The program: PANELHOST_JSBSIM, else kJsbsimProgram.
std::string jsbsim_program();
// The program, or a FlightError that says how to install it.
std::string installed_jsbsim_program();

// A run of the flight model to `end`, under way or done: JSBSim runs as a
// child process on a run tree of its own, and its output is read step by
// step as it writes it, so that the flight can be shown while the model
// still flies ahead of it. The run tree goes once the run is over; the
// program is stopped if the run is dropped before.
class JsbsimRun {
public:
    // Builds the run tree and starts JSBSim; throws FlightError if it
    // cannot (the program or the aircraft missing, the temporary folder).
    JsbsimRun(const Scenario& scenario, double end, double stall_seconds);
    ~JsbsimRun();
    JsbsimRun(const JsbsimRun&) = delete;
    JsbsimRun& operator=(const JsbsimRun&) = delete;

    // Step i of the output (at i steps of kStepSeconds), waiting for JSBSim
    // to write it. Throws FlightError when the run ended before it (the
    // program died or stalled, or the output ends), host::Interrupted when
    // SIGINT or SIGTERM stopped it.
    JsbsimState at(std::size_t i);
    // Waits for the whole run; throws as at() does.
    void finish();
    bool failed() const;
    std::size_t available() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The run of a scenario's flight to `end`: a run kept from before (under
// way or done) for the same input, or a new one started.
std::shared_ptr<JsbsimRun> start_jsbsim(const Scenario& scenario, double end, double stall_seconds);
// The whole run's output; throws FlightError as JsbsimRun::finish.
std::vector<JsbsimState> run_jsbsim(const Scenario& scenario, double end, double stall_seconds);

}  // namespace flight
