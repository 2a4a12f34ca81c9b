// jsbsim_run.h - the pieces of a flight model's run (see jsbsim.h): what
// goes into JSBSim (its script, start, output directive) and the run of the
// program itself on a run tree built for it.
#pragma once

#include <map>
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
std::string jsbsim_script(const Scenario& scenario, const JsbsimGround& ground, double end);
std::string jsbsim_output_directive();

// Builds the run tree, runs JSBSim to `end` and returns its output; throws
// FlightError if the program is missing, dies or stalls.
std::vector<JsbsimState> run_jsbsim(const Scenario& scenario, double end, double stall_seconds);

}  // namespace flight
