// jsbsim_run.h - the pieces of a flight model's run (see jsbsim.h): what
// goes into JSBSim (its script, start, output directive) and the run of the
// program itself on a run tree built for it.
#pragma once

#include <string>
#include <vector>

#include "jsbsim.h"

namespace flight {

// A number as JSBSim's files and panelhost's messages write it.
std::string jsbsim_number(double v);

std::string jsbsim_init_file(const Scenario& scenario);
std::string jsbsim_output_directive();

// Builds the run tree, runs JSBSim to `end` and returns its output; throws
// FlightError if the program is missing, dies or stalls.
std::vector<JsbsimState> run_jsbsim(const Scenario& scenario, double end, double stall_seconds);

}  // namespace flight
